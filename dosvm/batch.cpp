/*
 * Interprets a DOS batch file on the host. Run reads the file into a list of lines and keeps the
 * index of the next one, which GOTO moves; a line is trimmed, expanded, freed of its IF and then
 * carried out in place or handed to RunProgram. Variables changed by SET show in later expansions
 * and in programs started afterwards, and the last exit code is kept for IF ERRORLEVEL. An empty
 * return string means carry on, any other text is the reason to stop.
 */
#include "dosvm/batch.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "dosfs/dos_files.h"
#include "standin/text.h"

namespace dosvm {

namespace {

// The first word of text (up to a blank), and the rest after the blanks.
std::string Word(std::string text, std::string* rest)
{
    // The text is taken by value, so a caller may pass one string as both text and rest, as Run
    // does with its IF words. Without a blank, end is npos and the whole text is the word.
    size_t end = text.find_first_of(" \t");
    *rest = end == std::string::npos ? "" : Trim(text.substr(end));
    return text.substr(0, end);
}

// The number of IF ERRORLEVEL: decimal digits from 0 to 255, or -1.
int ErrorLevelOperand(const std::string& word)
{
    // The length is checked before std::stoi, which throws on a number too big for an int. "256"
    // passes here and becomes -1 below.
    if (word.empty() || word.size() > 3 || word.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    int level = std::stoi(word);
    return level <= 255 ? level : -1;
}

bool ReadHostFile(const std::string& path, std::string* text)
{
    // Binary, so that program images arrive byte for byte.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

Batch::Batch(dosfs::Disk& disk, VirtualCard& card, std::vector<std::string> environment, Output screen, Output out,
             uint64_t maxInstructions)
    : disk_(disk),
      card_(card),
      environment_(std::move(environment)),
      screen_(std::move(screen)),
      out_(std::move(out)),
      maxInstructions_(maxInstructions)
{
}

std::string Batch::Get(const std::string& name) const
{
    // The equals sign is part of the key, so PATH does not match an entry that starts with PATHS=.
    // The first match counts.
    std::string key = Upper(name) + "=";
    for (const std::string& entry : environment_)
        if (Upper(entry.substr(0, key.size())) == key)
            return entry.substr(key.size());
    return "";
}

// As COMMAND.COM does: the name in capitals, and an empty value removes it.
void Batch::Set(const std::string& name, const std::string& value)
{
    std::string key = Upper(name) + "=";
    for (auto entry = environment_.begin(); entry != environment_.end(); ++entry) {
        if (entry->compare(0, key.size(), key) == 0) {
            environment_.erase(entry);
            break;
        }
    }
    if (!value.empty())
        environment_.push_back(key + value);
}

// %0 to %9 become the batch file's name and arguments (nothing past the
// last), %NAME% the variable's value (nothing when unset); %% is one %.
std::string Batch::Expand(const std::string& line) const
{
    std::string result;
    for (size_t at = 0; at < line.size(); at++) {
        // A digit after % is a parameter at once, before a closing % is looked for: with A as the
        // first argument, "%1%" gives "A%".
        if (line[at] == '%' && at + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[at + 1]))) {
            size_t n = static_cast<size_t>(line[++at] - '0');
            result += n < parameters_.size() ? parameters_[n] : "";
            continue;
        }
        size_t close = line[at] == '%' ? line.find('%', at + 1) : std::string::npos;
        if (close == std::string::npos) {
            result += line[at];
            continue;
        }
        result += close == at + 1 ? "%" : Get(line.substr(at + 1, close - at - 1));
        at = close;
    }
    return result;
}

bool Batch::Exists(const std::string& dosName)
{
    uint16_t attributes;
    return disk_.GetAttributes(dosName.c_str(), &attributes) == 0 &&
           !(attributes & (0x08 | 0x10));  // neither a volume label nor a directory
}

std::string Batch::RunProgram(const std::string& command, const std::vector<std::string>& args)
{
    std::string base = Upper(command);
    std::string found;
    // The dot must follow the last backslash or colon, so one in a folder name is no extension.
    // With neither present, npos + 1 wraps to 0 and the whole name is searched.
    bool hasExtension = base.find('.', base.find_last_of("\\:") + 1) != std::string::npos;
    for (const char* extension : {"", ".COM", ".EXE"}) {
        // A name with an extension is tried as given; one without is tried as .COM and then as
        // .EXE, so the .COM wins when both exist.
        if (hasExtension != (*extension == 0))
            continue;
        if (Exists(base + extension)) {
            found = base + extension;
            break;
        }
    }
    if (found.empty()) {
        // The empty return lets the batch go on with its next line.
        Say("Bad command or file name\r\n");
        return "";
    }
    std::string hostPath, image;
    if (dosfs::ResolveDosName(found.c_str(), &hostPath) != 0 || !ReadHostFile(hostPath, &image))
        return "cannot read " + found;

    ProgramStart start;
    start.dosName = found.find(':') == std::string::npos ? "C:" + found : found;
    start.args = args;
    start.environment = environment_;
    Pc pc(disk_, card_);
    pc.SetScreen(screen_);
    pc.SetStdout(out_);
    std::string failure = pc.Load(std::vector<uint8_t>(image.begin(), image.end()), start);
    if (!failure.empty())
        return found + ": " + failure;
    RunResult result = pc.Run(maxInstructions_);
    // Added before the exit is checked, so a run that ended in a failure still counts in the
    // totals.
    instructions_ += result.instructions;
    portAccesses_ += result.portAccesses;
    if (!result.exited)
        return found + ": " + result.failure;
    errorLevel_ = result.exitCode;
    return "";
}

std::string Batch::Run(const std::string& dosName, const std::vector<std::string>& args)
{
    parameters_ = {dosName};
    parameters_.insert(parameters_.end(), args.begin(), args.end());
    std::string hostPath, text;
    if (dosfs::ResolveDosName(dosName.c_str(), &hostPath) != 0 || !ReadHostFile(hostPath, &text))
        return "cannot read " + dosName;
    std::vector<std::string> lines;
    // DOS text ends at the first Ctrl-Z (1Ah); without one, find gives npos and the whole text is
    // kept.
    std::stringstream stream(text.substr(0, text.find('\x1a')));
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }

    constexpr int MAX_STEPS = 10000;  // a GOTO loop ends here, not never
    size_t next = 0;
    for (int steps = 0; next < lines.size(); steps++) {
        if (steps == MAX_STEPS)
            return "more than 10000 batch lines run: a GOTO loop?";
        std::string line = Trim(lines[next++]);
        if (!line.empty() && line[0] == '@')
            line = Trim(line.substr(1));
        if (line.empty() || line[0] == ':')
            continue;
        line = Expand(line);

        std::string rest, verb = Upper(Word(line, &rest));
        bool negate = false;
        if (verb == "IF") {
            std::string condition = Upper(Word(rest, &rest));
            if (condition == "NOT") {
                negate = true;
                condition = Upper(Word(rest, &rest));
            }
            std::string operand = Word(rest, &rest);
            bool holds;
            if (condition == "EXIST") {
                holds = Exists(operand);
            } else if (condition == "ERRORLEVEL") {
                // True when the last program's exit code is the number or more.
                int level = ErrorLevelOperand(operand);
                if (level < 0)
                    return "IF ERRORLEVEL " + operand + " is not understood here";
                holds = errorLevel_ >= level;
            } else {
                return "IF " + condition + " is not understood here";
            }
            // IF NOT EXIST on a missing file has holds false and negate true; they differ, so the
            // command runs.
            if (holds == negate)
                continue;
            line = rest;  // the command the condition guards
            verb = Upper(Word(line, &rest));
        }
        if (verb == "ECHO" || verb == "ECHO.") {
            if (verb == "ECHO." || !rest.empty()) {
                std::string said = verb == "ECHO." ? "" : rest;
                if (Upper(said) != "OFF")
                    Say(said + "\r\n");
            }
        } else if (verb == "GOTO") {
            std::string label = Upper(Word(rest, &rest));
            size_t target = 0;
            // The search starts at the top of the file, so the first of two equal labels wins.
            // Storing i + 1 names the line after the label and keeps 0 free for "not found".
            for (size_t i = 0; i < lines.size() && !target; i++) {
                std::string candidate = Trim(lines[i]), ignored;
                if (!candidate.empty() && candidate[0] == ':' && Upper(Word(candidate.substr(1), &ignored)) == label)
                    target = i + 1;
            }
            if (!target)
                return "label " + label + " not found";
            next = target;
        } else if (verb == "SET") {
            size_t equals = rest.find('=');
            if (equals == std::string::npos)
                return "SET without a value is not understood here";
            // Split at the first equals sign, so the value may hold more of them. "SET A=" gives
            // an empty value, which removes A.
            Set(rest.substr(0, equals), rest.substr(equals + 1));
        } else {
            std::vector<std::string> args;
            std::stringstream words(rest);
            for (std::string word; words >> word;)
                args.push_back(word);
            if (std::string failure = RunProgram(Word(line, &rest), args); !failure.empty())
                return failure;
        }
    }
    return "";
}

}  // namespace dosvm
