#include "packaging/program_source.h"

#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "packaging/base64_lines.h"
#include "packaging/common_source.h"
#include "packaging/deflated_entries_source.h"
#include "packaging/deflated_steps_source.h"
#include "packaging/gate_program.h"
#include "packaging/inflate_source.h"
#include "packaging/installer_format.h"
#include "packaging/installer_pictures.h"
#include "packaging/settings.h"

namespace quillpack::packaging {

namespace {

bool IsNote(std::string_view line) {
    const std::size_t text = line.find_first_not_of('\t');
    if (text == std::string_view::npos)
        return false;
    line.remove_prefix(text);
    return line.starts_with('#') || line.starts_with("//");
}

// The NAME of a line "/*@KIND NAME@*/" after any tabs; nullopt for any other line.
std::optional<std::string> MarkerName(std::string_view line, std::string_view kind) {
    line.remove_prefix(std::min(line.size(), line.find_first_not_of('\t')));
    const std::string opening = "/*@" + std::string(kind) + " ";
    constexpr std::string_view kClosing = "@*/";
    if (!line.starts_with(opening) || !line.ends_with(kClosing) ||
        line.size() < opening.size() + kClosing.size())
        return std::nullopt;
    return std::string(line.substr(opening.size(), line.size() - opening.size() - kClosing.size()));
}

constexpr std::string_view kOnlyCompressed = "#+deflate ";
constexpr std::string_view kOnlyUncompressed = "  #-deflate";

// A source line as the program of `variant` holds it, without its mark; nullopt where it
// holds none. A line carries one mark at most.
std::optional<std::string> VariantLine(std::string_view line, ProgramVariant variant) {
    const bool isProtected = variant.protection == Protection::Password;
    for (const auto& [only, mine] :
         {std::pair{kOnlyCompressed, variant.compressed}, std::pair{kOnlyProtected, isProtected}}) {
        if (line.starts_with(only)) {
            if (!mine)
                return std::nullopt;
            return std::string(line.substr(only.size()));
        }
    }
    for (const auto& [only, mine] :
         {std::pair{kOnlyUncompressed, !variant.compressed}, std::pair{kOnlyOpen, !isProtected}}) {
        if (line.ends_with(only)) {
            if (!mine)
                return std::nullopt;
            return std::string(line.substr(0, line.size() - only.size()));
        }
    }
    return std::string(line);
}

// What a compressed program adds to read its deflated entries, by the name of its source.
std::string_view InflaterPart(const std::string& name) {
    if (name == "deflated_entries")
        return kDeflatedEntriesSource;
    if (name == "deflated_steps")
        return kDeflatedStepsSource;
    throw std::logic_error("no installer source " + name + ".php for the inflater's marker");
}

using Parts = std::map<std::string, std::vector<std::string>>;

// common.php's parts for one variant: each from its line "/*@PART NAME@*/" to the next,
// without the empty lines that end it.
Parts CommonParts(ProgramVariant variant) {
    Parts parts;
    std::vector<std::string>* part = nullptr;
    for (std::string& line : ProgramSourceLines(kCommonSource, variant)) {
        if (std::optional<std::string> name = MarkerName(line, "PART")) {
            part = &parts[*name];
            continue;
        }
        if (part == nullptr) {
            if (!line.empty())
                throw std::logic_error("common.php has a line before its first part: " + line);
            continue;
        }
        part->push_back(std::move(line));
    }
    for (auto& [name, lines] : parts) {
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
    }
    return parts;
}

const Parts& CommonPartsFor(ProgramVariant variant) {
    static const Parts parts[2][2] = {
        {CommonParts({Protection::None, false}), CommonParts({Protection::None, true})},
        {CommonParts({Protection::Password, false}), CommonParts({Protection::Password, true})}};
    return parts[variant.protection == Protection::Password ? 1 : 0][variant.compressed ? 1 : 0];
}

class MemorySource final : public ByteSource {
  public:
    MemorySource(const unsigned char* data, std::size_t size) : data_(data), left_(size) {}
    std::size_t Read(void* buffer, std::size_t n) override {
        const std::size_t taken = n < left_ ? n : left_;
        if (taken > 0)
            std::memcpy(buffer, data_, taken);
        data_ += taken;
        left_ -= taken;
        return taken;
    }

  private:
    const unsigned char* data_;
    std::size_t left_;
};

class StringSink final : public ByteSink {
  public:
    explicit StringSink(std::string& text) : text_(text) {}
    void Write(const void* data, std::size_t n) override {
        text_.append(static_cast<const char*>(data), n);
    }
    void Close() override {}

  private:
    std::string& text_;
};

// A picture as the installer carries it: laid out like a file entry's text, head on the first
// line and tail behind the last Base64 characters.
void AppendImageLines(std::vector<std::string>& lines, std::string_view head,
                      const unsigned char* data, std::size_t size, std::string_view tail) {
    std::string text(head);
    MemorySource source(data, size);
    StringSink sink(text);
    EncodeStreamToStream(source, sink);
    text += tail;

    std::size_t begin = 0;
    for (std::size_t end; (end = text.find(kCrLf, begin)) != std::string::npos;
         begin = end + kCrLf.size()) {
        lines.emplace_back(text, begin, end - begin);
    }
    lines.emplace_back(text, begin);
}

// A picture's marker line becomes the picture's lines, with the text around the marker as
// their head and tail.
bool AppendImageAt(std::vector<std::string>& lines, const std::string& line,
                   std::string_view marker, const unsigned char* data, std::size_t size) {
    const std::size_t at = line.find(marker);
    if (at == std::string::npos)
        return false;
    AppendImageLines(lines, std::string_view(line).substr(0, at), data, size,
                     std::string_view(line).substr(at + marker.size()));
    return true;
}

}  // namespace

std::vector<std::string> ProgramSourceLines(std::string_view source, ProgramVariant variant) {
    std::vector<std::string> lines;
    bool first = true;
    for (std::size_t begin = 0; begin < source.size();) {
        std::size_t end = source.find('\n', begin);
        if (end == std::string_view::npos)
            end = source.size();
        std::string_view line = source.substr(begin, end - begin);
        begin = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);  // a checkout with CR LF line ends
        if (std::exchange(first, false))
            continue;
        std::optional<std::string> kept = VariantLine(line, variant);
        if (!kept || IsNote(*kept))
            continue;
        lines.push_back(std::move(*kept));
    }
    return lines;
}

std::vector<std::string> AssembledProgramLines(std::string_view source, ProgramVariant variant,
                                               AfterInstall after) {
    std::vector<std::string> program;
    const auto append = [&program](const std::vector<std::string>& lines) {
        program.insert(program.end(), lines.begin(), lines.end());
    };
    for (std::string& line : ProgramSourceLines(source, variant)) {
        if (std::optional<std::string> name = MarkerName(line, "COMMON")) {
            const Parts& parts = CommonPartsFor(variant);
            const auto part = parts.find(*name);
            if (part == parts.end())
                throw std::logic_error("common.php has no part " + *name);
            append(part->second);
        } else if (std::optional<std::string> reading = MarkerName(line, "INFLATER")) {
            const std::string_view more = InflaterPart(*reading);
            if (variant.compressed) {
                append(ProgramSourceLines(kInflateSource, variant));
                append(ProgramSourceLines(more, variant));
            }
        } else if (line == kGateMarker) {
            if (variant.protection == Protection::Password)
                append(GateProgramLines());
        } else {
            program.push_back(std::move(line));
        }
    }
    std::vector<std::string> lines;
    for (std::string& line : program) {
        if (AppendImageAt(lines, line, "@LOADING_IMAGE@", kLoadingImage, sizeof kLoadingImage) ||
            AppendImageAt(lines, line, "@LOGO_IMAGE@", kLogoImage, sizeof kLogoImage))
            continue;
        ReplaceMarker(line, "@PRODUCT_PAGE@", kProductPageAddress);
        ReplaceMarker(line, "@AFTER_INSTALL@", AfterInstallValue(after));
        lines.push_back(std::move(line));
    }
    return lines;
}

std::size_t ReplaceMarker(std::string& text, std::string_view marker, std::string_view value) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find(marker, at)) != std::string::npos;
         at += value.size(), ++count)
        text.replace(at, marker.size(), value);
    return count;
}

}  // namespace quillpack::packaging
