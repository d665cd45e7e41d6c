/*
 * Keeps the fault rules and a simulated count of free disk bytes. Parse turns the rule text into
 * entries of rules_ or, for the disk items, into the byte count. Match searches the entries for a
 * given call, and their counters decide when a numbered rule fires, while Take and Give move the
 * byte count. Parse adds to the rules already held, so replacing them takes a new Faults.
 */
#include "dosfs/faults.h"

#include <strings.h>

#include <cstdlib>
#include <sstream>

namespace dosfs {

namespace {

// The ops a rule may name.
constexpr const char* OPS[] = {"open",   "create", "read", "write",  "close", "rename",
                               "delete", "attr",   "seek", "vector", "status"};

// The critical-error codes DOS hands int 24h, 0 (write-protected) to 15.
constexpr uint32_t MAX_CRITICAL_CODE = 15;

bool KnownOp(const std::string& op)
{
    for (const char* known : OPS)
        if (op == known)
            return true;
    return false;
}

// A number of the rules: decimal digits only, at most limit.
bool Number(const std::string& text, uint32_t limit, uint32_t* value)
{
    // Ten digits suffice for 4294967295 and cannot overflow the 64-bit parse, so 4294967296 is
    // caught by the comparison with limit. The digit test also keeps out signs and leading spaces,
    // which strtoull would accept.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
    *value = static_cast<uint32_t>(parsed);
    return parsed <= limit;
}

// The colon counts as a separator too, so C:A.TXT gives A.TXT just as C:\DATA\A.TXT does.
std::string LastPart(const char* dosName)
{
    std::string name = dosName;
    size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

}  // namespace

bool Faults::Parse(const std::string& rules, std::string* error)
{
    std::stringstream list(rules);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (item.empty())
            continue;
        size_t equals = item.find('=');
        if (equals == std::string::npos) {
            *error = "fault rule without '=': " + item;
            return false;
        }
        std::string left = item.substr(0, equals);
        std::string right = item.substr(equals + 1);
        if (left == "diskfull" || left == "silentfull") {
            // A later disk item replaces the count and the silence of an earlier one; the counts
            // are not added up.
            if (!Number(right, UINT32_MAX, &diskLeft_)) {
                *error = "bad fault rule: " + item;
                return false;
            }
            diskLimited_ = true;
            silent_ = left == "silentfull";
            continue;
        }
        size_t colon = left.find(':');
        if (colon == std::string::npos) {
            *error = "fault rule not of the form OP:NAME=ERROR: " + item;
            return false;
        }
        if (ruleCount_ == MAX_RULES) {
            *error = "more fault rules than " + std::to_string(MAX_RULES) + ": " + item;
            return false;
        }
        // Filled in place, but part of the list only once ruleCount_ grows below, so Match does
        // not see a refused rule.
        Rule& rule = rules_[ruleCount_];
        rule = Rule();
        rule.op = left.substr(0, colon);
        rule.name = left.substr(colon + 1);
        bool good = KnownOp(rule.op);
        size_t hash = rule.name.find('#');
        if (hash != std::string::npos) {
            uint32_t nth = 0;
            // In a rule nth 0 stands for no number, so that each matching call fires; #0 is
            // therefore refused. SAVE.DAT#2 becomes the name SAVE.DAT with nth 2.
            good = good && Number(rule.name.substr(hash + 1), INT32_MAX, &nth) && nth > 0;
            rule.nth = static_cast<int>(nth);
            rule.name.erase(hash);
        }
        good = good && !rule.name.empty();
        uint32_t code = 0;
        if (right == "break") {
            rule.fault.ctrlBreak = true;
        } else if (right == "zero") {
            good = good && rule.op == "read";  // error 0: the read succeeds with no byte
        } else if (right.compare(0, 8, "critical") == 0) {
            rule.fault.critical = true;
            // critical2 leaves the text 2 and yields error 152; critical alone leaves an empty
            // text, which Number refuses.
            good = good && Number(right.substr(8), MAX_CRITICAL_CODE, &code);
            rule.fault.error = static_cast<uint16_t>(DOS_CRITICAL_BASE + code);
        } else {
            good = good && Number(right, UINT8_MAX, &code) && code > 0;
            rule.fault.error = static_cast<uint16_t>(code);
        }
        // A vector call and the keyboard's status only meet Ctrl-Break; a
        // seek asks no disk, and meets no critical error.
        good = good && (rule.fault.ctrlBreak || (rule.op != "vector" && rule.op != "status"));
        good = good && !(rule.fault.critical && rule.op == "seek");
        if (!good) {
            *error = "bad fault rule: " + item;
            return false;
        }
        ruleCount_++;
    }
    return true;
}

bool Faults::Match(const char* op, const char* dosName, bool breaks, Fault* fault)
{
    std::string last = LastPart(dosName);
    for (int i = 0; i < ruleCount_; i++) {
        Rule& rule = rules_[i];
        if (rule.fault.ctrlBreak != breaks || rule.op != op ||
            (rule.name != "*" && strcasecmp(rule.name.c_str(), last.c_str()) != 0))
            continue;
        // The first rule to fire ends the search, so the rules after it do not count that call.
        // With read:A.TXT#1=5,read:A.TXT#1=30 the first read gets 5 and the second gets 30.
        rule.seen++;
        if (rule.nth == 0 || rule.nth == rule.seen) {
            *fault = rule.fault;
            return true;
        }
    }
    return false;
}

// The count may rise above the rule's N, as when a file that was there from the start is deleted.
void Faults::Give(uint32_t count)
{
    if (diskLimited_)
        diskLeft_ += count;
}

uint32_t Faults::Take(uint32_t count)
{
    if (!diskLimited_)
        return count;
    // The smaller of the two, so that the unsigned diskLeft_ cannot wrap below 0: with 5 left, a
    // request for 20 gets 5, and later ones get 0 until Give adds room.
    uint32_t taken = count < diskLeft_ ? count : diskLeft_;
    diskLeft_ -= taken;
    return taken;
}

}  // namespace dosfs
