// The host backend: the platform boundary on POSIX, with the virtual card on
// the port bus and DOS files on host folders.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/dos_files.h"
#include "platform/host/host_startup.h"
#include "platform/host/port_bus.h"
#include "platform/platform.h"

extern char** environ;

namespace {

uint8_t NoCardIn(uint16_t, bool) { return 0xFF; }
void NoCardOut(uint16_t, uint8_t, bool) {}
void NoCardOutWord(uint16_t, uint16_t, bool) {}
const PortBus NO_CARD = {NoCardIn, NoCardOut, NoCardOutWord};

const PortBus* portBus = &NO_CARD;
bool interruptsEnabled = true;
bool breakPolicy = false;
dosfs::Disk disk;

constexpr int MAX_EXIT_HOOKS = 8;
void (*exitHooks[MAX_EXIT_HOOKS])();
int exitHookCount = 0;

void WriteAll(int fd, const void* data, size_t count)
{
    const char* bytes = static_cast<const char*>(data);
    while (count > 0) {
        ssize_t put = write(fd, bytes, count);
        if (put <= 0)
            return;
        bytes += put;
        count -= static_cast<size_t>(put);
    }
}

// A file call's result, after what an injected fault asks for: Ctrl-Break ends
// the run under the break policy; DOS itself would have gone on otherwise.
DosError Checked(DosError error)
{
    if (disk.LastFault().ctrlBreak && breakPolicy)
        ProgramExit(255);
    return error;
}

void OnBreak(int) { ProgramExit(255); }

}  // namespace

// ---------------------------------------------------------------- start-up

void HostStartup()
{
    std::string error;
    if (!disk.Configure(std::getenv("DOS_FAULTS"), &error)) {
        std::fprintf(stderr, "DOS_FAULTS: %s\n", error.c_str());
        std::exit(2);
    }
}

void AttachPortBus(const PortBus* bus) { portBus = bus ? bus : &NO_CARD; }

void AddExitHook(void (*hook)())
{
    if (exitHookCount < MAX_EXIT_HOOKS)
        exitHooks[exitHookCount++] = hook;
}

// ---------------------------------------------------------------- ports

uint8_t PortIn(uint16_t port) { return portBus->in(port, interruptsEnabled); }
void PortOut(uint16_t port, uint8_t value) { portBus->out(port, value, interruptsEnabled); }
void PortOutWord(uint16_t port, uint16_t value) { portBus->outWord(port, value, interruptsEnabled); }

bool InterruptsEnabled() { return interruptsEnabled; }
void DisableInterrupts() { interruptsEnabled = false; }
void EnableInterrupts() { interruptsEnabled = true; }

// ---------------------------------------------------------------- environment

int EnvGet(const char* name, char* value, uint16_t size)
{
    size_t length = std::strlen(name);
    for (char** entry = environ; *entry; entry++) {
        if (std::strncmp(*entry, name, length) != 0 || (*entry)[length] != '=')
            continue;
        const char* text = *entry + length + 1;
        size_t full = std::strlen(text);
        if (size > 0) {
            size_t copy = full < size - 1u ? full : size - 1u;
            std::memcpy(value, text, copy);
            value[copy] = 0;
        }
        return static_cast<int>(full);
    }
    return -1;
}

// ---------------------------------------------------------------- files

DosError FileCreate(const char* name, uint16_t attributes, uint16_t* handle)
{
    return Checked(disk.Create(name, attributes, handle));
}

DosError FileOpen(const char* name, uint8_t mode, uint16_t* handle)
{
    return Checked(disk.Open(name, mode, handle));
}

DosError FileRead(uint16_t handle, void* buffer, uint16_t count, uint16_t* done)
{
    return Checked(disk.Read(handle, buffer, count, done));
}

DosError FileWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done)
{
    return Checked(disk.Write(handle, buffer, count, done));
}

DosError FileWriteFar(uint16_t handle, FarBytes data, uint16_t count, uint16_t* done)
{
    return FileWrite(handle, data.bytes, count, done);
}

DosError FileClose(uint16_t handle) { return Checked(disk.Close(handle)); }
DosError FileRename(const char* from, const char* to) { return Checked(disk.Rename(from, to)); }
DosError FileDelete(const char* name) { return Checked(disk.Delete(name)); }

DosError FileGetAttributes(const char* name, uint16_t* attributes)
{
    return Checked(disk.GetAttributes(name, attributes));
}

// ---------------------------------------------------------------- console

void StdoutWrite(const void* data, uint16_t count) { WriteAll(1, data, count); }

void PrintString(const char* text)
{
    const char* end = std::strchr(text, '$');
    WriteAll(1, text, end ? static_cast<size_t>(end - text) : std::strlen(text));
}

void ScreenWrite(const char* text, uint16_t count) { WriteAll(2, text, count); }

// ---------------------------------------------------------------- program

void ProgramExit(uint8_t code)
{
    for (int i = 0; i < exitHookCount; i++)
        exitHooks[i]();
    std::fflush(nullptr);
    _exit(code);
}

void InstallBreakPolicy()
{
    breakPolicy = true;
    signal(SIGINT, OnBreak);
}
