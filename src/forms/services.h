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
