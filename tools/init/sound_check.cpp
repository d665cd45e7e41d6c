// The sound check: a tone of 440 Hz from one voice of the synthesizer,
// through the mixer as it is set, half a second on the left, then half a
// second on the right. It borrows the last active voice and a few bytes of
// sound memory and gives both back as they were; it writes neither the
// mixer, the mix control register, the reset register nor the active-voice
// count, and leaves the interrupt state and the controllers alone. The
// waits are counted in the BIOS's timer ticks.
#include "tools/init/sound_check.h"

#include "card/probe.h"
#include "mixer/mixer_driver.h"
#include "platform/platform.h"
#include "runtime/format.h"
#include "settings/settings.h"
#include "tools/init/gf1/gf1.h"

namespace {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_STOPPED = 1;
constexpr int EXIT_BREAK = 255;

// One period of the tone: 64 signed 8-bit samples of a sine at 96 of 128,
// and a 65th equal to the first, since the voice interpolates towards the
// next sample. Borrowed at an address of the first bank that every card has,
// past the pool's first header.
constexpr uint32_t WAVE_ADDRESS = 0x1000;
constexpr uint8_t WAVE_PERIOD = 64;
constexpr uint8_t WAVE_BYTES = WAVE_PERIOD + 1;
// A quarter of the sine; the other three are its mirror images.
constexpr int8_t QUARTER_WAVE[17] = {0, 9, 19, 28, 37, 45, 53, 61, 68, 74, 80, 85, 89, 92, 94, 96, 96};

// The voice's address registers hold a sample address A as A >> 7 (high)
// and (A & 0x7F) << 9 (low, whose bits 8-0 are a fraction).
constexpr uint16_t AddressHigh(uint32_t address) { return static_cast<uint16_t>(address >> 7); }
constexpr uint16_t AddressLow(uint32_t address) { return static_cast<uint16_t>((address & 0x7F) << 9); }

// About 12 dB below full volume (bits 15-4 on a log scale of 256 steps an
// octave): moderate on any amplifier.
constexpr uint16_t TONE_VOLUME = 0xE000;
constexpr uint8_t PANS[] = {0, 15};  // full left, then full right
// Nine ticks of the BIOS's 18.2 a second: about half a second.
constexpr uint8_t TICKS_A_SIDE = 9;
// The frequency control for 440 Hz over a 64-sample period: (value >> 1) / 512
// samples a frame at 1,000,000 / (1.619695497 x voices) frames a second, so
// value >> 1 is 23.353 for each active voice.
constexpr uint32_t STEP_PER_VOICE_THOUSANDTHS = 23353;

constexpr uint8_t RESET_PLAYING = Gf1ResetRegister::RUN | Gf1ResetRegister::DAC_ON;
constexpr uint8_t ACTIVE_VOICES_READ = Gf1Register::ACTIVE_VOICES | Gf1Register::READ;

int8_t WaveSample(uint8_t i)
{
    uint8_t k = i & 15;
    switch (i >> 4 & 3) {
    case 0:
        return QUARTER_WAVE[k];
    case 1:
        return QUARTER_WAVE[16 - k];
    case 2:
        return static_cast<int8_t>(-QUARTER_WAVE[k]);
    default:
        return static_cast<int8_t>(-QUARTER_WAVE[16 - k]);
    }
}

// The voice's fourteen registers, read back to be written back.
struct SavedVoice {
    uint16_t value[Gf1Register::VOLUME_CONTROL + 1];
};

bool IsByteRegister(uint8_t reg)
{
    return reg == Gf1Register::VOICE_CONTROL || reg == Gf1Register::PAN || reg == Gf1Register::VOLUME_CONTROL ||
           (reg >= Gf1Register::RAMP_RATE && reg <= Gf1Register::RAMP_END);
}

void WriteVoiceRegister(uint8_t reg, uint16_t value)
{
    if (IsByteRegister(reg))
        GF1WriteByte(reg, static_cast<uint8_t>(value));
    else
        GF1WriteWord(reg, value);
}

void SaveVoice(uint8_t voice, SavedVoice* saved)
{
    InterruptGuard interruptsOff;
    GF1SelectVoice(voice);
    for (uint8_t reg = 0; reg <= Gf1Register::VOLUME_CONTROL; reg++) {
        uint8_t read = reg | Gf1Register::READ;
        saved->value[reg] = IsByteRegister(reg) ? GF1Read(read) : GF1ReadWord(read);
    }
}

// Silent and stopped first; then every register as it was, the two
// controls last, so that a voice found playing plays on.
void RestoreVoice(uint8_t voice, const SavedVoice& saved)
{
    InterruptGuard interruptsOff;
    GF1SelectVoice(voice);
    GF1WriteWord(Gf1Register::VOLUME, 0);
    GF1WriteByte(Gf1Register::VOICE_CONTROL, Gf1VoiceControl::STOP);
    GF1WriteByte(Gf1Register::VOLUME_CONTROL, Gf1VolumeControl::STOP);
    for (uint8_t reg = Gf1Register::FREQUENCY; reg < Gf1Register::VOLUME_CONTROL; reg++)
        WriteVoiceRegister(reg, saved.value[reg]);
    // Bit 7 reads back an interrupt pending; it is no control.
    WriteVoiceRegister(Gf1Register::VOLUME_CONTROL, saved.value[Gf1Register::VOLUME_CONTROL] & 0x7F);
    WriteVoiceRegister(Gf1Register::VOICE_CONTROL, saved.value[Gf1Register::VOICE_CONTROL] & 0x7F);
}

// The voice set to loop the period from its start, silent and stopped.
void SetUpVoice(uint8_t voice, uint8_t activeVoices)
{
    uint16_t step = static_cast<uint16_t>((activeVoices * STEP_PER_VOICE_THOUSANDTHS + 500) / 1000);
    InterruptGuard interruptsOff;
    GF1SelectVoice(voice);
    GF1WriteByte(Gf1Register::VOICE_CONTROL, Gf1VoiceControl::STOP);
    GF1WriteByte(Gf1Register::VOLUME_CONTROL, Gf1VolumeControl::STOP);
    GF1WriteWord(Gf1Register::VOLUME, 0);
    GF1WriteWord(Gf1Register::FREQUENCY, static_cast<uint16_t>(step << 1));
    GF1WriteWord(Gf1Register::START_HIGH, AddressHigh(WAVE_ADDRESS));
    GF1WriteWord(Gf1Register::START_LOW, AddressLow(WAVE_ADDRESS));
    GF1WriteWord(Gf1Register::END_HIGH, AddressHigh(WAVE_ADDRESS + WAVE_PERIOD));
    GF1WriteWord(Gf1Register::END_LOW, AddressLow(WAVE_ADDRESS + WAVE_PERIOD));
    GF1WriteWord(Gf1Register::CURRENT_HIGH, AddressHigh(WAVE_ADDRESS));
    GF1WriteWord(Gf1Register::CURRENT_LOW, AddressLow(WAVE_ADDRESS));
}

// Volume first, then the voice: a stopped voice at a volume still sounds
// the sample it stopped at.
void Silence(uint8_t voice)
{
    InterruptGuard interruptsOff;
    GF1SelectVoice(voice);
    GF1WriteWord(Gf1Register::VOLUME, 0);
    GF1WriteByte(Gf1Register::VOICE_CONTROL, Gf1VoiceControl::STOP);
}

void Sound(uint8_t voice, uint8_t pan)
{
    InterruptGuard interruptsOff;
    GF1SelectVoice(voice);
    GF1WriteByte(Gf1Register::PAN, pan);
    GF1WriteWord(Gf1Register::VOLUME, TONE_VOLUME);
    GF1WriteByte(Gf1Register::VOICE_CONTROL, Gf1VoiceControl::LOOPING);
}

// The ticks counted as the BIOS's count moves on, DOS asked at each whether
// Ctrl-Break was pressed: false at a break.
bool WaitTicks(uint8_t ticks)
{
    uint16_t last = BiosTicks();
    while (ticks) {
        uint16_t now = BiosTicks();
        if (now == last)
            continue;
        last = now;
        ticks--;
        CheckBreak();
        if (BreakCame())
            return false;
    }
    return true;
}

// Nothing would be heard at these levels: the user is told so.
void ReportMixer(const CardConfig& config, BoardKind kind)
{
    if (SelectMixerDriver(config, kind) != 0 || !ReadMixerSettings()) {
        Print("RUZUZARU.INI not read: the mixer's levels are not looked at.\n");
        return;
    }
    const ChannelSettings& synth = channelSettings[CHANNEL_GF1];
    const ChannelSettings& output = channelSettings[CHANNEL_OUTPUT];
    int16_t lowest, highest;
    if (synth.muteLeft || synth.muteRight)
        Print("Synth output is muted in RUZUZARU.INI: nothing will be heard on a muted side.\n");
    else if (selectedMixer.driver.GetLevelRange(CHANNEL_GF1, &lowest, &highest) != CONTROL_NONE &&
             (synth.levelLeft <= lowest || synth.levelRight <= lowest))
        Print("Synth output is at its lowest level in RUZUZARU.INI: the tone will hardly be heard.\n");
    if (selectedMixer.driver.GetMuteKind(CHANNEL_OUTPUT) != CONTROL_NONE && output.muteLeft)
        Print("Overall output is muted in RUZUZARU.INI: nothing will be heard.\n");
}

// The borrowed bytes, kept; the period written there and read back.
bool WriteWave(uint16_t base, uint8_t* kept)
{
    bool whole = true;
    for (uint8_t i = 0; i < WAVE_BYTES; i++) {
        kept[i] = GF1Peek(base, WAVE_ADDRESS + i);
        GF1Poke(base, WAVE_ADDRESS + i, static_cast<uint8_t>(WaveSample(i)));
        whole = whole && GF1Peek(base, WAVE_ADDRESS + i) == static_cast<uint8_t>(WaveSample(i));
    }
    return whole;
}

void PutBack(uint16_t base, const uint8_t* kept)
{
    for (uint8_t i = 0; i < WAVE_BYTES; i++)
        GF1Poke(base, WAVE_ADDRESS + i, kept[i]);
}

// Plays the two sides on the borrowed voice; false at a Ctrl-Break, which
// silences it at once.
bool PlayTone(uint8_t voice, uint8_t activeVoices)
{
    SetUpVoice(voice, activeVoices);
    bool whole = true;
    for (uint8_t pan : PANS) {
        Sound(voice, pan);
        whole = WaitTicks(TICKS_A_SIDE);
        Silence(voice);
        if (!whole)
            break;
    }
    return whole;
}

}  // namespace

int SoundCheck(const CardConfig& config, BoardKind kind)
{
    if (kind == BOARD_UNKNOWN || kind == BOARD_ZER) {
        Print("\nNo sound check on this board: it has no mixer this tool knows.\n");
        return EXIT_STOPPED;
    }
    uint16_t base = config.basePort;
    GF1SetBase(base);
    if ((GF1Read(Gf1Register::RESET) & RESET_PLAYING) != RESET_PLAYING) {
        Print("\nThe synthesizer is not running: run QUILLON first.\n");
        return EXIT_STOPPED;
    }
    uint8_t activeVoices = static_cast<uint8_t>((GF1Read(ACTIVE_VOICES_READ) & 0x1F) + 1);
    activeVoices = activeVoices < 14 ? 14 : activeVoices;
    uint8_t voice = static_cast<uint8_t>(activeVoices - 1);

    Print("\nSound check: a tone on the left, then on the right.\n");
    ReportMixer(config, kind);
    // From here on the card holds what it borrowed: a break waits for it
    // to be given back, and ends the tone at once.
    HoldBreak();
    SavedVoice saved;
    SaveVoice(voice, &saved);
    uint8_t kept[WAVE_BYTES];
    bool memory = WriteWave(base, kept);
    bool played = memory && PlayTone(voice, activeVoices);
    RestoreVoice(voice, saved);
    PutBack(base, kept);
    if (ReleaseBreak())
        return EXIT_BREAK;
    if (!memory) {
        Print("The card's sound memory did not keep the tone: no sound check.\n");
        return EXIT_STOPPED;
    }
    return played ? EXIT_DONE : EXIT_BREAK;
}
