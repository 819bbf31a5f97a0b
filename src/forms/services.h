#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "localisation/translator.h"
#include "packaging/file_system.h"
#include "platform/settings_store.h"

namespace quillpack::forms {

// What the windows ask of the desktop beyond their own window.
class Desktop {
  public:
    virtual ~Desktop() = default;
    // Opens a web address in the user's browser. A browser that does not start is reported
    // nowhere.
    virtual void OpenAddress(const std::string& address) = 0;
    // Shows a folder (8-bit path) in the file manager, with `selected`, a file in it, picked
    // out where the file manager can; empty selects nothing. Reported nowhere when it fails.
    virtual void OpenFolder(const std::string& folder, const std::string& selected) {
        (void)folder;
        (void)selected;
    }
    // Draws the user's eye to the window from elsewhere: a notice of the desktop's (UTF-8
    // texts), or the task bar button flashing. A desktop without either does nothing.
    virtual void Notify(const std::string& summary, const std::string& body) {
        (void)summary;
        (void)body;
    }
};

// The monotonic clock the log's batching reads; tests put a hand-moved one in its place.
using Clock = std::function<std::chrono::steady_clock::time_point()>;
Clock SteadyClock();

// The operating system's file system, one for the program's windows.
packaging::FileSystem& NativeFiles();

// What every window is handed, the same way for all three.
struct Services {
    localisation::Translator& translator;
    platform::SettingsStore& settings;
    Desktop& desktop;
    Clock clock = SteadyClock();
    // What a Compile reads and writes, and the path rules of the first-file choice; tests put
    // one in memory in its place.
    packaging::FileSystem& files = NativeFiles();
};

}  // namespace quillpack::forms
