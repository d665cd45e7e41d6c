/*
 * Holds one program run's card from start to end. CardEnvironment reads the variables, and the
 * CardSession constructor builds the card, loads a saved state over it and attaches the trace and
 * audio listeners. While the program uses the card, trace lines go to their file and samples
 * gather in memory. Finish has to be called to save the state and write the WAV; the destructor
 * just closes the trace.
 */
#include "sim/card_session.h"

#include <stdlib.h>
#include <sys/stat.h>

namespace {

std::optional<std::string> Variable(const char* name, bool emptyIsUnset)
{
    const char* value = getenv(name);
    if (!value || (emptyIsUnset && !*value))
        return std::nullopt;
    return std::string(value);
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

}  // namespace

CardEnvironment CardEnvironment::FromProcess()
{
    CardEnvironment environment;
    // An empty VCARD is kept, since Parse takes it as the default card; an empty path would name
    // no file.
    environment.vcard = Variable("VCARD", false);
    environment.statePath = Variable("VCARD_STATE", true);
    environment.tracePath = Variable("VCARD_TRACE", true);
    environment.wavPath = Variable("VCARD_WAV", true);
    return environment;
}

CardSession::CardSession(const CardEnvironment& environment)
    : statePath(environment.statePath), wavPath(environment.wavPath)
{
    // A bad VCARD is an error even when the saved card is used instead.
    CardDescription description;
    std::string error;
    if (!CardDescription::Parse(environment.vcard.value_or(""), &description, &error))
        throw CardError("VCARD=" + environment.vcard.value_or("") + ": " + error);
    card = VirtualCard(description);

    // The saved card is the one in the machine: it wins over VCARD.
    if (statePath && FileExists(*statePath)) {
        try {
            card.LoadState(*statePath);
        } catch (const CardError& failure) {
            throw CardError(std::string("VCARD_STATE: ") + failure.what());
        }
    }

    if (environment.tracePath) {
        // Appending lets several runs share one trace.
        traceFile = fopen(environment.tracePath->c_str(), "a");
        if (!traceFile)
            throw CardError("VCARD_TRACE=" + *environment.tracePath + ": cannot open the file for appending");
        // Line-buffered, so that a run that dies still leaves its last accesses.
        setvbuf(traceFile, nullptr, _IOLBF, 0);
        // The listener holds the bare file pointer, so CloseTrace has to remove it before the file
        // is closed.
        FILE* file = traceFile;
        card.SetTraceListener(
            [file](const PortAccess& access) { fprintf(file, "%s\n", VirtualCard::FormatTraceLine(access).c_str()); });
    }
    if (wavPath) {
        // Creating the file now reports a bad path before the program runs; WriteWav opens it
        // again at the end.
        FILE* file = fopen(wavPath->c_str(), "wb");
        if (!file)
            throw CardError("VCARD_WAV=" + *wavPath + ": cannot create the file");
        fclose(file);
        card.SetAudioListener([this](int16_t left, int16_t right) {
            audio.push_back(left);
            audio.push_back(right);
        });
    }
}

CardSession::~CardSession() { CloseTrace(); }

void CardSession::CloseTrace()
{
    card.SetTraceListener(nullptr);
    if (traceFile)
        fclose(traceFile);
    // Cleared because the destructor comes here again after Finish.
    traceFile = nullptr;
}

// The card as the program left it is saved; what it plays on after that is
// only heard.
void CardSession::Finish()
{
    CloseTrace();
    card.TakeTimerRequest();
    if (statePath) {
        try {
            card.SaveState(*statePath);
        } catch (const CardError& failure) {
            throw CardError(std::string("VCARD_STATE: ") + failure.what());
        }
    }
    if (wavPath) {
        constexpr uint64_t PLAYS_ON_MICROSECONDS = 250000;
        card.Elapse(PLAYS_ON_MICROSECONDS);
        card.SetAudioListener(nullptr);
        WriteWav();
    }
}

namespace {

void PutLittle(std::string& bytes, uint32_t value, int size)
{
    // Lowest byte first on any host: 0x1234 in two bytes becomes 34 12.
    for (int i = 0; i < size; ++i, value >>= 8)
        bytes += static_cast<char>(value & 0xFF);
}

}  // namespace

void CardSession::WriteWav()
{
    constexpr uint32_t CHANNELS = 2;
    constexpr uint32_t BYTES_PER_SAMPLE = 2;
    // audio counts single samples, so a second of stereo is 88,200 of them and 176,400 bytes.
    uint32_t dataSize = static_cast<uint32_t>(audio.size() * BYTES_PER_SAMPLE);
    std::string bytes = "RIFF";
    // 36 is what follows this field besides the samples: 4 for WAVE, 8 + 16 for the format chunk
    // and 8 for the data chunk's header.
    PutLittle(bytes, 36 + dataSize, 4);
    bytes += "WAVEfmt ";
    PutLittle(bytes, 16, 4);
    PutLittle(bytes, 1, 2);  // PCM
    PutLittle(bytes, CHANNELS, 2);
    PutLittle(bytes, VirtualCard::AUDIO_RATE, 4);
    PutLittle(bytes, VirtualCard::AUDIO_RATE * CHANNELS * BYTES_PER_SAMPLE, 4);
    PutLittle(bytes, CHANNELS * BYTES_PER_SAMPLE, 2);
    PutLittle(bytes, BYTES_PER_SAMPLE * 8, 2);
    bytes += "data";
    PutLittle(bytes, dataSize, 4);
    for (int16_t sample : audio)
        PutLittle(bytes, static_cast<uint16_t>(sample), 2);
    FILE* file = fopen(wavPath->c_str(), "wb");
    bool written = file && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may be written as late as fclose, so its failure counts as a failed write.
    if (file && fclose(file) != 0)
        written = false;
    if (!written)
        throw CardError("VCARD_WAV=" + *wavPath + ": cannot write the file");
}
