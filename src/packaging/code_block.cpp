#include "packaging/code_block.h"

#include <cstring>
#include <string_view>

#include "packaging/base64_lines.h"
#include "packaging/code_block_sources.h"
#include "packaging/gate_program.h"
#include "packaging/installer_format.h"
#include "packaging/program_source.h"
#include "packaging/settings.h"

namespace quillpack::packaging {

namespace {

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

// The program's source, installer/code_block.php, with the gate's functions where its marker
// stands in a protected installer.
std::vector<std::string> ProgramLines(Protection protection) {
    std::vector<std::string> lines;
    for (std::string& line :
         ProgramSourceLines(std::string_view(reinterpret_cast<const char*>(kCodeBlockSource),
                                             sizeof kCodeBlockSource),
                            protection)) {
        if (line == kGateMarker) {
            if (protection == Protection::Password) {
                const std::vector<std::string>& gate = GateProgramLines();
                lines.insert(lines.end(), gate.begin(), gate.end());
            }
            continue;
        }
        lines.push_back(std::move(line));
    }
    return lines;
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

std::vector<std::string> BuildLines(AfterInstall after, Protection protection) {
    std::vector<std::string> lines;
    for (std::string& line : ProgramLines(protection)) {
        if (AppendImageAt(lines, line, "@LOADING_IMAGE@", kLoadingImage, sizeof kLoadingImage) ||
            AppendImageAt(lines, line, "@LOGO_IMAGE@", kLogoImage, sizeof kLogoImage))
            continue;
        ReplaceMarker(line, "@PRODUCT_PAGE@", kProductPageAddress);
        ReplaceMarker(line, "@AFTER_INSTALL@",
                      after == AfterInstall::KeepInstaller ? "keep" : "delete");
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

const std::vector<std::string>& CodeBlockLines(AfterInstall after, Protection protection) {
    static const std::vector<std::string> deleting =
        BuildLines(AfterInstall::DeleteInstaller, Protection::None);
    static const std::vector<std::string> keeping =
        BuildLines(AfterInstall::KeepInstaller, Protection::None);
    static const std::vector<std::string> deletingProtected =
        BuildLines(AfterInstall::DeleteInstaller, Protection::Password);
    static const std::vector<std::string> keepingProtected =
        BuildLines(AfterInstall::KeepInstaller, Protection::Password);
    if (protection == Protection::Password)
        return after == AfterInstall::KeepInstaller ? keepingProtected : deletingProtected;
    return after == AfterInstall::KeepInstaller ? keeping : deleting;
}

}  // namespace quillpack::packaging
