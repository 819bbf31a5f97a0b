#include "packaging/compressed_program.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "packaging/deflated_entries_source.h"
#include "packaging/deflated_steps_source.h"
#include "packaging/inflate_source.h"
#include "packaging/large_layout.h"
#include "packaging/program_source.h"

namespace quillpack::packaging {

namespace {

using Lines = std::vector<std::string>;

[[noreturn]] void Missing(std::string_view what) {
    throw std::logic_error("the installer program has no line " + std::string(what));
}

// The first line from `from` on that begins with `start` (after any tabs, where `tabs`).
std::size_t Find(const Lines& lines, std::string_view start, std::size_t from = 0,
                 bool tabs = false) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (tabs)
            line.remove_prefix(std::min(line.size(), line.find_first_not_of('\t')));
        if (line.rfind(start, 0) == 0)
            return i;
    }
    Missing(start);
}

void ReplaceIn(std::string& line, std::string_view what, std::string_view with) {
    if (ReplaceMarker(line, what, with) == 0)
        Missing(what);
}

void Insert(Lines& lines, std::size_t at, const Lines& more) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
}

// The installation page says which inflater the server uses.
void AddInflaterNote(Lines& lines) {
    const std::size_t intro = Find(lines, "<p>This one file script will extract ");
    Insert(lines, intro + 1, {"<p><?php echo HtmlForm(InflaterNote()); ?></p>"});
}

// The inflater, then the program's reading of deflated entries.
Lines InflaterAnd(std::string_view reading) {
    Lines lines = ProgramSourceLines(kInflateSource);
    const Lines more = ProgramSourceLines(reading);
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

Lines BuildOrdinary(AfterInstall after, Protection protection) {
    Lines lines = CodeBlockLines(after, protection);
    ReplaceIn(lines[Find(lines, "$data = base64_decode($files[$path]);", 0, true)],
              "base64_decode($files[$path])", "EntryData($path)");
    ReplaceIn(lines[Find(lines, "if (strlen($content) >= $need)", 0, true)], "strlen($content)",
              "EntryNeed($content)");
    ReplaceIn(
        lines[Find(lines, "echo \"<pre>\";", Find(lines, "if ($action == \"install\""), true)],
        "echo \"<pre>\";", "echo \"<pre>\" . HtmlForm(InflaterNote()) . \"\\n\";");
    AddInflaterNote(lines);
    Insert(lines, Find(lines, "$AFTER_INSTALL = "), InflaterAnd(kDeflatedEntriesSource));
    return lines;
}

Lines BuildStepped(Protection protection) {
    Lines lines = LargeProgramLines(protection);
    ReplaceIn(lines[Find(lines, "function ParseEntry($line) {")], "ParseEntry", "ParseStoredEntry");
    ReplaceIn(lines[Find(lines, "function FirstBytes(&$d, $head, $size) {")], "FirstBytes",
              "StoredFirstBytes");
    // A deflated entry is read a piece at a time where an ordinary one is read in lines.
    const std::size_t loop = Find(lines, "while ($done < $size) {", 0, true);
    const std::size_t text = Find(lines, "$text = '';", loop, true);
    const std::size_t check =
        Find(lines, "if ($data === false || strlen($data) !== $expected) {", text, true);
    const std::size_t closing = Find(lines, "}", check + 1, true);
    const std::string tabs = lines[text].substr(0, lines[text].find_first_not_of('\t'));
    Insert(lines, closing + 1, {tabs + "}"});
    Insert(
        lines, text,
        {tabs + "if ($entry[5]) {", tabs + "\t$data = ReadPiece($d, $size - $done);",
         tabs + "\tif ($data === false) {", tabs + "\t\tfclose($out);", tabs + "\t\tAbort($temp);",
         tabs + "\t}", tabs + "\t$expected = strlen($data);", tabs + "} else {"});
    const std::size_t log = Find(lines, "<div id=\"log\"><pre></pre></div>");
    Insert(lines, log, {"<p><?php echo HtmlForm(InflaterNote()); ?></p>"});
    AddInflaterNote(lines);
    Insert(lines, Find(lines, "$action = $_GET['action'];"), InflaterAnd(kDeflatedStepsSource));
    return lines;
}

}  // namespace

const std::vector<std::string>& CompressedCodeBlockLines(AfterInstall after,
                                                         Protection protection) {
    static const Lines open[2] = {BuildOrdinary(AfterInstall::DeleteInstaller, Protection::None),
                                  BuildOrdinary(AfterInstall::KeepInstaller, Protection::None)};
    static const Lines gated[2] = {
        BuildOrdinary(AfterInstall::DeleteInstaller, Protection::Password),
        BuildOrdinary(AfterInstall::KeepInstaller, Protection::Password)};
    const Lines* programs = protection == Protection::Password ? gated : open;
    return programs[after == AfterInstall::KeepInstaller ? 1 : 0];
}

const std::vector<std::string>& CompressedLargeProgramLines(Protection protection) {
    static const Lines open = BuildStepped(Protection::None);
    static const Lines gated = BuildStepped(Protection::Password);
    return protection == Protection::Password ? gated : open;
}

bool IsCompressedProgramLine(std::string_view line) {
    // The inflater's entry point, which both compressed programs hold.
    constexpr std::string_view kMark = "function InflateBytes($data, $size) {";
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n")
        line.remove_suffix(2);
    return line == kMark;
}

}  // namespace quillpack::packaging
