#include "packaging/code_block.h"

#include <cstring>
#include <string_view>

#include "packaging/base64_lines.h"
#include "packaging/code_block_images.h"
#include "packaging/installer_format.h"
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

std::vector<std::string> BuildLines() {
    std::vector<std::string> lines{"$images = array();"};
    AppendImageLines(lines, "$images['loading'] = '", kLoadingImage, sizeof kLoadingImage, "';");
    AppendImageLines(lines, "$images['qLp-Logo'] = '", kLogoImage, sizeof kLogoImage, "'; ");

    // The program itself. It has to run on every PHP from 5.2 on: no short arrays, no
    // closures, no functions newer than 5.2.
    const std::vector<std::string> program{
        "",
        "function HtmlForm($text) {",
        "\treturn htmlspecialchars($text, ENT_QUOTES, 'ISO-8859-1');",
        "}",
        "",
        "function ScriptForm($text) {",
        R"(	return strtr($text, array('\\' => '\\\\', "'" => "\\'", '"' => '\\"', "\r" => '\\r', "\n" => '\\n', '<' => '\\x3C'));)",
        "}",
        "",
        "function ForceDirectories($path) {",
        "\t$dirs = explode('/',$path);",
        "\t$numdirs = count($dirs);",
        "\tfor ($i = 1; $i <= $numdirs; $i++) {",
        "\t\t$newpath = '';",
        "\t\tfor ($z = 0; $z <= $i-1; $z++) {",
        "\t\t\t$newpath .= $dirs[$z] . '/';",
        "\t\t}",
        "\t\t@mkdir($newpath);",
        "\t}",
        "\treturn is_dir($path);",
        "}",
        "",
        "function ExtractFile($path) {",
        "\tglobal $files;",
        "\techo 'Extracting ' . HtmlForm($path) . '...';",
        "\t$info = pathinfo($path);",
        "\t$dir = $info['dirname'];",
        "\tForceDirectories($dir);",
        // Only a write that stored every byte counts: an old file that cannot be opened for
        // writing still is a regular file, and a failed open must not reach fwrite.
        "\t$fhandle = fopen($path,'w');",
        "\t$data = base64_decode($files[$path]);",
        "\t$written = $fhandle && fwrite($fhandle,$data) === strlen($data);",
        "\tif ($fhandle && !fclose($fhandle)) { $written = false; }",
        R"(	if ($written && is_file($path)) { echo " [ ok ]\n"; })",
        R"(	  else { die(" [ NOT OK - ABORTING ]"); })",
        "}",
        "",
        "function Image($img) {",
        "\tglobal $images;",
        "\theader('Content-type: image/jpeg');",
        "\theader('Content-Disposition: inline; filename=\"qLp-'.rand(1,9999).'.jpg\"');\t",
        "\tdie(base64_decode($images[$img]));",
        "}",
        "",
        "$action = $_GET['action'];",
        "",
        "if ($action == \"image\") {",
        "\tImage($_GET['name']);",
        "}",
        "",
        "if ($action == \"install\") {",
        "\techo \"<pre>\";",
        "\tforeach ($files as $filename=>$content) {",
        "\t\tExtractFile($filename);",
        "\t}",
        "\t$js = implode(\"\\r\\n\", array(",
        "'<script>',",
        "'function goto() {',",
        "\t\"\\twindow.parent.location = '\" . ScriptForm($PROJ_INDEX) . \"';\",",
        "'}',",
        "'window.setTimeout(\\'goto()\\',5000);',",
        "'</script>'));",
        "\techo \"\\nDone. Now redirecting to \" . HtmlForm($PROJ_INDEX) . "
        "'...</pre><p><b>PLEASE DELETE THIS INSTALLATION SCRIPT NOW!!!</b></p>';",
        "\tdie ($js);",
        "}",
        "",
        "if (!$action) {",
        "$PHP_SELF = $_SERVER['PHP_SELF'];",
        "?>",
        "<html>",
        "<head>",
        "<title>Quillpack - <?php echo HtmlForm($PROJ_NAME); ?> installation</title>",
        "<style type=\"text/css\">",
        "<!--",
        ".style1 {",
        "\tfont-family: Verdana, Arial, Helvetica, sans-serif;",
        "\tfont-weight: bold;",
        "\tfont-size: 24px;",
        "}",
        "body,td,th {",
        "\tfont-family: Verdana, Arial, Helvetica, sans-serif;",
        "\tfont-size: 12px;",
        "}",
        "-->",
        "</style>",
        R"(<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1" /></head>)",
        "<body>",
        R"(<table border="0" width="100%">)",
        "<tr>",
        R"(<td align="left" valign="middle"><div id='dynamic'><span class="style1"><?php echo HtmlForm($PROJ_NAME); ?> installation </span></div></td>)",
        std::string(R"(<td align="right" valign="middle"><a href=")") + kProductPageAddress +
            R"(" target="_blank"><img src="<?php echo HtmlForm($PHP_SELF); ?>?action=image&name=qLp-Logo" alt="qLp Logo" border="0" /></a></td>)",
        "</tr>",
        "</table>",
        "<p>This one file script will extract <?php echo HtmlForm($PROJ_NAME); ?>'s files into "
        "folder where is this script itself and then it will navigate to the <?php echo "
        "HtmlForm($PROJ_NAME); ?>'s index file. </p>",
        R"(<script language="javascript1.2">)",
        "function start() {",
        "var dyn = document.getElementById('dynamic');",
        R"(dyn.innerHTML = '<img src="<?php echo ScriptForm(HtmlForm($PHP_SELF)); ?>?action=image&name=loading" alt="Loading..." border="0" /> <span class="style1">Installing <?php echo ScriptForm(HtmlForm($PROJ_NAME)); ?>...</span>';)",
        "}",
        "</script>",
        R"(<p align="center" class="style1"> &gt;&gt; <a href="<?php echo HtmlForm($PHP_SELF); ?>?action=install" target="progress" onclick="start();">BEGIN INSTALLATION</a> &lt;&lt; </p>)",
        R"(<p align="center">)",
        R"(<iframe width="100%" height="350" name="progress">Your browser doesn't have support for IFRAMES. Upgrade yout browser then try again...</iframe>)",
        "</p>",
        "</body>",
        "</html>",
        "<?php",
        "}",
        "?>",
    };
    lines.insert(lines.end(), program.begin(), program.end());
    return lines;
}

}  // namespace

const std::vector<std::string>& CodeBlockLines() {
    static const std::vector<std::string> lines = BuildLines();
    return lines;
}

}  // namespace quillpack::packaging
