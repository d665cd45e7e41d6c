// dosvm: runs one of our DOS executables on the test PC.
//
//   dosvm [--stats FILE] [--max-instructions N] [--block N] PROGRAM.EXE [ARGS...]
//   dosvm [--stats FILE] [--max-instructions N] X:\DOS\NAME.BAT [ARGS...]
//
// A batch file, named as DOS names it, runs through the test PC's own small
// command interpreter (dosvm/batch.h), its arguments its %1 on, each of its
// programs on the same disk and card; the statistics add up over them.
//
// The environment is the one the host programs read: it becomes the DOS
// environment block, DOS_DRIVE_X maps drive X: (C: is current, at its root),
// DOS_FAULTS injects file faults, VCARD, VCARD_STATE and VCARD_TRACE describe
// the card, DOSVM_CPU=8086 or 286 makes the PC act as that older processor
// and DOSVM_DOS=2.11 (any version, major.minor) makes its DOS tell that
// version (a program alone; a batch file's programs run on a 386 under DOS
// 3.30). Screen text (BIOS teletype, handles 0 and 2) goes to standard
// error, handle 1 and the print-string service to standard output, and the
// program's exit code becomes dosvm's.
//
//   --stats FILE          writes "instructions N" and "ports N" lines: the
//                         instructions executed (the BIOS's and DOS's entry
//                         stubs included) and the program's IN and OUT
//   --max-instructions N  ends a run that has not exited after N (default
//                         100 million, about a second)
//   --block N             gives the program a memory block of N paragraphs
//                         (hexadecimal, its PSP included) whatever its header
//                         asks for: less memory than DOS would give
//
// As a whole PC, booting a DOS kernel from a diskette image (dosvm/boot.h):
//
//   dosvm --boot A=IMAGE [B=DRIVE] [C=IMAGE] [D=IMAGE] [--console FILE]
//         [--screen FILE] [--bios-log FILE] [--memory KB] [--breaks RULES]
//         [--answer KEYS] [--stats FILE] [--max-instructions N]
//
// A drive is an image file with options after commas: ",ro" a write-
// protected diskette, ",bad-read=N" and ",bad-write=N" a sector (counted
// from 0 across the disk, or N-M a range) that fails; or "empty", a diskette
// drive without a diskette. The run ends when a program writes the exit port
// F4h, and dosvm exits with the byte written there. --console writes what
// the debug console at E9h received, --screen the text screen at the end
// (also of a failed run), --bios-log every BIOS service asked for, with how
// often; --memory is what int 12h tells (640 unless given); --breaks takes
// DOS_FAULTS' break rules ("write:RUZUZARU.INI#2=break"): Ctrl-Break typed
// as the program the shell ran enters that call; --answer the keys a user
// types, one each time the PC waits for a key (a wait with none left ends
// the run). VCARD, VCARD_STATE and VCARD_TRACE describe the card as for a
// program.
//
// Exit codes of dosvm itself: 2 for a bad DOS_FAULTS or card (as the host
// programs); 125 when the program could not be run to its end (see
// RUN_FAILED), with the reason on standard error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dosvm/batch.h"
#include "dosvm/boot.h"
#include "dosvm/pc.h"
#include "dosfs/dos_files.h"
#include "sim/card_session.h"
#include "standin/text.h"

extern char** environ;

namespace {

constexpr int BAD_SETUP = 2;
// Not loadable, a runaway, an invalid instruction, a CPU exception, a service
// this PC does not offer: no program of ours exits with this code.
constexpr int RUN_FAILED = 125;
constexpr uint64_t DEFAULT_MAX_INSTRUCTIONS = 100000000;

int Usage()
{
    std::fprintf(stderr,
                 "usage: dosvm [--stats FILE] [--max-instructions N] [--block N] PROGRAM.EXE [ARGS...]\n"
                 "       dosvm --boot A=IMAGE [B=DRIVE] [C=IMAGE] [--screen FILE] [--bios-log FILE]\n"
                 "             [--memory KB] [--breaks RULES] [--answer KEYS] [--stats FILE] [--max-instructions N]\n");
    return RUN_FAILED;
}

// C:\ and the file's own name in capitals: where DOS would say it came from.
std::string DosNameOf(const std::string& path) { return "C:\\" + Upper(path.substr(path.find_last_of('/') + 1)); }

void FinishCard(CardSession* session)
{
    try {
        session->Finish();
    } catch (const CardError& error) {
        std::fprintf(stderr, "virtual card: %s\n", error.what());
    }
}

void WriteStats(const std::string& path, uint64_t instructions, uint64_t ports)
{
    if (path.empty())
        return;
    std::ofstream stats(path, std::ios::trunc);
    stats << "instructions " << instructions << "\nports " << ports << "\n";
}

bool IsBatchName(const std::string& name)
{
    std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : "";
    return Upper(tail) == ".BAT" && name.find('\\') != std::string::npos;
}

std::vector<std::string> HostEnvironment()
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; entry++)
        if (std::strchr(*entry, '='))
            environment.push_back(*entry);
    return environment;
}

// The disk's fault rules and the card, as the host programs read them; on a
// bad rule or card the message and nothing.
std::unique_ptr<CardSession> SetUp(dosfs::Disk& disk)
{
    std::string error;
    if (!disk.Configure(std::getenv("DOS_FAULTS"), &error)) {
        std::fprintf(stderr, "DOS_FAULTS: %s\n", error.c_str());
        return nullptr;
    }
    try {
        return std::make_unique<CardSession>(CardEnvironment::FromProcess());
    } catch (const CardError& failure) {
        std::fprintf(stderr, "virtual card: %s\n", failure.what());
        return nullptr;
    }
}

// DOSVM_CPU: the processor the PC acts as; false for a name it does not know.
bool ModelFromEnvironment(dosvm::CpuModel* model)
{
    static const struct {
        const char* name;
        dosvm::CpuModel model;
    } MODELS[] = {{"8086", dosvm::CpuModel::I8086}, {"286", dosvm::CpuModel::I286}, {"386", dosvm::CpuModel::I386}};
    const char* name = std::getenv("DOSVM_CPU");
    std::string text = name ? name : "386";
    for (const auto& known : MODELS)
        if (text == known.name) {
            *model = known.model;
            return true;
        }
    std::fprintf(stderr, "DOSVM_CPU: %s is none of 8086, 286 and 386\n", text.c_str());
    return false;
}

// DOSVM_DOS: the version DOS tells, written as DOS prints it (3.30, 5.0, 2.11;
// a one-digit minor is tenths, so 3.3 is 3.30), or none when it is not set;
// false for anything else.
using DosVersion = std::optional<std::pair<uint8_t, uint8_t>>;
bool DosVersionFromEnvironment(DosVersion* given)
{
    const char* text = std::getenv("DOSVM_DOS");
    if (!text)
        return true;
    std::string version = text;
    size_t dot = version.find('.');
    auto number = [](const std::string& digits) {
        return !digits.empty() && digits.size() <= 2 && digits.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dot != std::string::npos && number(version.substr(0, dot)) && number(version.substr(dot + 1))) {
        std::string low = version.substr(dot + 1);
        *given = std::pair{static_cast<uint8_t>(std::stoi(version.substr(0, dot))),
                           static_cast<uint8_t>(std::stoi(low) * (low.size() == 1 ? 10 : 1))};
        return true;
    }
    std::fprintf(stderr, "DOSVM_DOS: %s is no DOS version (such as 3.30)\n", text);
    return false;
}

}  // namespace

// LeakSanitizer, in the sanitized build: Unicorn can leave a page's code
// bitmap (tb_invalidate_phys_page_fast) allocated past uc_close, as a run
// acting as an older processor shows. That memory is Unicorn's own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libunicorn.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace {

void ToScreen(const char* bytes, size_t count) { WriteAll(2, bytes, count); }
void ToStdout(const char* bytes, size_t count) { WriteAll(1, bytes, count); }

int RunBatch(const std::string& dosName, const std::vector<std::string>& args, const std::string& statsPath,
             uint64_t maxInstructions)
{
    dosfs::Disk disk;
    std::unique_ptr<CardSession> session = SetUp(disk);
    if (!session)
        return BAD_SETUP;
    dosvm::Batch batch(disk, session->Card(), HostEnvironment(), ToScreen, ToStdout, maxInstructions);
    std::string failure = batch.Run(dosName, args);
    FinishCard(session.get());
    WriteStats(statsPath, batch.Instructions(), batch.PortAccesses());
    if (!failure.empty()) {
        std::fprintf(stderr, "dosvm: %s: %s\n", dosName.c_str(), failure.c_str());
        return RUN_FAILED;
    }
    return batch.ErrorLevel();
}

// "IMAGE[,ro][,bad-read=N[-M]][,bad-write=N[-M]]" or "empty"; false for anything else.
bool ParseDrive(const std::string& text, dosvm::DiskDrive* drive)
{
    if (text == "empty")
        return true;
    size_t comma = text.find(',');
    drive->path = text.substr(0, comma);
    while (comma != std::string::npos) {
        size_t next = text.find(',', comma + 1);
        std::string option = text.substr(comma + 1, next == std::string::npos ? next : next - comma - 1);
        comma = next;
        size_t equals = option.find('=');
        std::string key = option.substr(0, equals);
        if (option == "ro") {
            drive->readOnly = true;
            continue;
        }
        if (equals == std::string::npos || (key != "bad-read" && key != "bad-write"))
            return false;
        const char* text = option.c_str() + equals + 1;
        char* end;
        unsigned long first = std::strtoul(text, &end, 10), last = first;
        if (end != text && *end == '-') {
            text = end + 1;
            last = std::strtoul(text, &end, 10);
        }
        if (*end || end == text || last < first || last - first > 0x100000)
            return false;
        for (unsigned long sector = first; sector <= last; sector++)
            (key == "bad-read" ? drive->badReads : drive->badWrites).insert(static_cast<uint32_t>(sector));
    }
    return !drive->path.empty();
}

void WriteText(const std::string& path, const std::string& text)
{
    if (path.empty())
        return;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

int RunBoot(int argc, char** argv, int at)
{
    std::string consolePath, screenPath, logPath, statsPath;
    uint64_t maxInstructions = 2000000000;
    std::string breaks, answer;
    uint16_t memoryKb = 640;
    std::vector<std::pair<uint8_t, dosvm::DiskDrive>> drives;
    for (; at < argc; at++) {
        std::string option = argv[at];
        bool value = at + 1 < argc;
        if (option.size() > 2 && option[1] == '=' && std::strchr("ABCD", option[0])) {
            dosvm::DiskDrive drive;
            bool hardDisk = option[0] >= 'C';
            if (!ParseDrive(option.substr(2), &drive) || (hardDisk && drive.path.empty()))
                return Usage();
            drives.emplace_back(hardDisk ? 0x80 + option[0] - 'C' : option[0] - 'A', std::move(drive));
        } else if (option == "--console" && value) {
            consolePath = argv[++at];
        } else if (option == "--screen" && value) {
            screenPath = argv[++at];
        } else if (option == "--bios-log" && value) {
            logPath = argv[++at];
        } else if (option == "--stats" && value) {
            statsPath = argv[++at];
        } else if (option == "--answer" && value) {
            answer = argv[++at];
        } else if (option == "--breaks" && value) {
            breaks = argv[++at];
        } else if (option == "--memory" && value) {
            char* end;
            unsigned long kb = std::strtoul(argv[++at], &end, 10);
            if (*end || kb < 64 || kb > 640)
                return Usage();
            memoryKb = static_cast<uint16_t>(kb);
        } else if (option == "--max-instructions" && value) {
            char* end;
            maxInstructions = std::strtoull(argv[++at], &end, 10);
            if (*end || maxInstructions == 0)
                return Usage();
        } else {
            return Usage();
        }
    }
    dosfs::Disk disk;
    std::unique_ptr<CardSession> session = SetUp(disk);
    if (!session)
        return BAD_SETUP;
    dosvm::BootPc pc(session->Card());
    for (auto& [unit, drive] : drives)
        if (std::string failure = pc.Firmware().Attach(unit, std::move(drive)); !failure.empty()) {
            std::fprintf(stderr, "dosvm: %s\n", failure.c_str());
            return RUN_FAILED;
        }
    pc.Firmware().SetMemoryKb(memoryKb);
    pc.Firmware().SetAnswer(answer);
    if (std::string error; !pc.SetBreaks(breaks, &error)) {
        std::fprintf(stderr, "--breaks: %s\n", error.c_str());
        return BAD_SETUP;
    }
    dosvm::BootResult result = pc.Run(maxInstructions);
    FinishCard(session.get());
    WriteStats(statsPath, result.instructions, result.portAccesses);
    WriteText(consolePath, result.console);
    WriteText(screenPath, pc.Firmware().ScreenText());
    std::string log;
    for (const auto& [service, count] : pc.Firmware().Services())
        log += service + " " + std::to_string(count) + "\n";
    WriteText(logPath, log);
    if (!result.ended) {
        std::fprintf(stderr, "dosvm: the booted PC: %s\n", result.failure.c_str());
        return RUN_FAILED;
    }
    return result.endCode;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--boot")
        return RunBoot(argc, argv, 2);
    std::string statsPath;
    uint64_t maxInstructions = DEFAULT_MAX_INSTRUCTIONS;
    uint32_t blockParagraphs = 0;
    int at = 1;
    for (; at < argc && argv[at][0] == '-'; at++) {
        std::string option = argv[at];
        if (option == "--stats" && at + 1 < argc) {
            statsPath = argv[++at];
        } else if (option == "--max-instructions" && at + 1 < argc) {
            char* end;
            maxInstructions = std::strtoull(argv[++at], &end, 10);
            if (*end || maxInstructions == 0)
                return Usage();
        } else if (option == "--block" && at + 1 < argc) {
            char* end;
            blockParagraphs = static_cast<uint32_t>(std::strtoul(argv[++at], &end, 16));
            if (*end || blockParagraphs == 0)
                return Usage();
        } else {
            return Usage();
        }
    }
    if (at >= argc)
        return Usage();
    std::string programPath = argv[at++];
    if (IsBatchName(programPath))
        return RunBatch(programPath, std::vector<std::string>(argv + at, argv + argc), statsPath, maxInstructions);

    std::ifstream file(programPath, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "dosvm: cannot read %s\n", programPath.c_str());
        return RUN_FAILED;
    }
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    dosfs::Disk disk;
    std::unique_ptr<CardSession> session = SetUp(disk);
    dosvm::CpuModel model;
    DosVersion dosVersion;
    if (!session || !ModelFromEnvironment(&model) || !DosVersionFromEnvironment(&dosVersion))
        return BAD_SETUP;

    dosvm::ProgramStart start;
    start.dosName = DosNameOf(programPath);
    start.args.assign(argv + at, argv + argc);
    start.environment = HostEnvironment();
    start.blockParagraphs = blockParagraphs;

    dosvm::Pc pc(disk, session->Card());
    pc.Processor().SetModel(model);
    if (dosVersion)
        pc.SetDosVersion(dosVersion->first, dosVersion->second);
    pc.SetScreen(ToScreen);
    pc.SetStdout(ToStdout);
    if (std::string failure = pc.Load(image, start); !failure.empty()) {
        std::fprintf(stderr, "dosvm: %s: %s\n", programPath.c_str(), failure.c_str());
        return RUN_FAILED;
    }

    dosvm::RunResult result = pc.Run(maxInstructions);
    FinishCard(session.get());
    WriteStats(statsPath, result.instructions, result.portAccesses);
    if (!result.exited) {
        std::fprintf(stderr, "dosvm: %s: %s\n", start.dosName.c_str(), result.failure.c_str());
        return RUN_FAILED;
    }
    return result.exitCode;
}
