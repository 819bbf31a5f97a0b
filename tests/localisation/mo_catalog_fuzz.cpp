// libFuzzer target: any bytes given to the catalog reader, and lookups in what it accepts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "localisation/mo_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quillpack::localisation::MoCatalog;
    std::string problem;
    std::optional<MoCatalog> catalog =
        MoCatalog::Parse(std::string(reinterpret_cast<const char*>(data), size), &problem);
    if (!catalog) {
        if (problem.empty())
            __builtin_trap();  // a refusal always says why
        return 0;
    }
    for (std::string_view key : catalog->Keys()) {
        if (!catalog->Find(key))
            __builtin_trap();  // every key listed is found
    }
    catalog->Find("Project directory:");
    return 0;
}
