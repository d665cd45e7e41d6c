/*
 * Turns the process environment into one virtual card for the length of a run. The constructor
 * parses the description, lets a saved state replace that card, and then attaches the trace.
 * Finish must be called to save the state: the destructor closes the trace file but writes nothing
 * else.
 */
#include "sim/card_session.h"

#include <stdlib.h>
#include <sys/stat.h>

namespace {

// With emptyIsUnset false, an empty variable comes back as an empty string, not as nullopt.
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
    environment.vcard = Variable("VCARD", false);
    environment.statePath = Variable("VCARD_STATE", true);
    environment.tracePath = Variable("VCARD_TRACE", true);
    return environment;
}

CardSession::CardSession(const CardEnvironment& environment) : statePath(environment.statePath)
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
        traceFile = fopen(environment.tracePath->c_str(), "a");
        if (!traceFile)
            throw CardError("VCARD_TRACE=" + *environment.tracePath + ": cannot open the file for appending");
        // Line-buffered, so that a run that dies still leaves its last accesses.
        setvbuf(traceFile, nullptr, _IOLBF, 0);
        // The listener holds its own copy of the FILE pointer, so it must be removed before that
        // file is closed.
        FILE* file = traceFile;
        card.SetTraceListener(
            [file](const PortAccess& access) { fprintf(file, "%s\n", VirtualCard::FormatTraceLine(access).c_str()); });
    }
}

CardSession::~CardSession() { CloseTrace(); }

// Drops the listener before fclose, so that no later port access prints to a closed file. Clearing
// the pointer lets the destructor call this again after Finish.
void CardSession::CloseTrace()
{
    card.SetTraceListener(nullptr);
    if (traceFile)
        fclose(traceFile);
    traceFile = nullptr;
}

// The trace is closed first, so it is complete even when saving throws.
void CardSession::Finish()
{
    CloseTrace();
    if (statePath) {
        try {
            card.SaveState(*statePath);
        } catch (const CardError& failure) {
            throw CardError(std::string("VCARD_STATE: ") + failure.what());
        }
    }
}
