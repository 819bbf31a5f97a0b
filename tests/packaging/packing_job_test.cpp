// One packing job per layout, over files in memory: the script and its data files where the
// layout puts them, the texts through the job's translation, nothing else left behind.
#include "packaging/packing_job.h"

#include <gtest/gtest.h>

#include <set>

#include "packaging/installer_format.h"
#include "packaging/large_layout.h"
#include "support/memory_file_system.h"

namespace quillpack::packaging {
namespace {

// Stands in for a translation: joins the lines and swaps the first English header for a German
// one. Text without that header comes back merely joined.
std::string GermanHeader(const std::vector<std::string>& lines) {
    std::string text = JoinLines(lines);
    const std::string english = "// made by Quillpack";
    if (const std::size_t at = text.find(english); at != std::string::npos)
        text.replace(at, english.size(), "// gemacht mit Quillpack");
    return text;
}

TEST(PackingJobTest, EachLayoutWritesItsScriptAndDataFilesAndOwnsWhatItFilled) {
    // The same two project files go through each layout. Volume size 0 gives at most one data file
    // with a plain name; the smallest permitted volume makes the data spill into a second, and the
    // names are then numbered from 1.
    const struct {
        const char* title;
        ScriptLayoutKind layout;
        std::uint64_t volumeSize;
        std::vector<std::string> sideFiles;
    } cases[] = {
        {"ordinary", ScriptLayoutKind::Ordinary, 0, {}},
        {"stepped", ScriptLayoutKind::Large, 0, {}},
        {"data file", ScriptLayoutKind::DataFile, 0, {"/srv/site/site_qLp-data.php"}},
        {"volumes",
         ScriptLayoutKind::DataFile,
         DataFileLayout::kMinVolumeSize,
         {"/srv/site/site_qLp-data-1.php", "/srv/site/site_qLp-data-2.php"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // A new file system for each case, so that the final listing holds this layout's files
        // alone.
        test::MemoryFileSystem files;
        files.Put("/srv/site/index.php", "<?php echo 1;");
        files.Put("/srv/site/media/big.bin", std::string(60000, 'q'));
        CompileInputs inputs;
        inputs.projectDir = "/srv/site";
        inputs.projectName = "site";
        inputs.indexFile = "/srv/site/index.php";
        // A fixed order lets the file list and the sizes below be compared element by element.
        inputs.order = EntryOrder::ByName;
        PackingJob job(inputs, {c.layout, c.volumeSize, AfterInstall::DeleteInstaller, {}},
                       GermanHeader);
        CompileObserver observer;
        const PackingResult result = job.Run(files, observer);

        ASSERT_EQ(result.outcome, CompileOutcome::Written) << result.message;
        EXPECT_EQ(result.outputPath, "/srv/site/site_qLp.php");
        EXPECT_EQ(result.sideFiles, c.sideFiles);
        EXPECT_EQ(result.memoryWarning, "");
        EXPECT_EQ(job.FileList(),
                  (std::vector<std::string>{"/srv/site/index.php", "/srv/site/media/big.bin"}));
        // 13 is the length of the one-line index.php, 60000 that of the filled big.bin.
        EXPECT_EQ(job.ListedSizes(), (std::vector<std::optional<std::uint64_t>>{13, 60000}));
        const std::string script = files.Bytes(result.outputPath);
        EXPECT_EQ(script, job.Script().Text());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The German header shows that the script went through the job's translation.
        EXPECT_EQ(script.rfind("<?php\r\n// gemacht mit Quillpack\r\n", 0), 0u);
        // Compares two truths: the halt line must be present in the stepped and data-file layouts
        // and absent from the ordinary one.
        EXPECT_EQ(script.find(std::string(kHaltLine) + "\r\n") != std::string::npos,
                  c.layout != ScriptLayoutKind::Ordinary);
        // The exact set of files that may exist afterwards: the sources, the script and this
        // layout's data files. A leftover temporary would make the comparison fail.
        std::set<std::string> expected = {"/srv/site/index.php", "/srv/site/media/big.bin",
                                          result.outputPath};
        for (const std::string& side : c.sideFiles) {
            EXPECT_EQ(files.Bytes(side).rfind(kDataFileFirstLine, 0), 0u) << side;
            expected.insert(side);
        }
        // The temporaries of the files went; nothing else was made.
        EXPECT_EQ(files.Files(), expected);

        // What the caller keeps, it takes over.
        EXPECT_EQ(job.TakeScript().Text(), script);
        // Both sources are still listed after the script has been taken, so the two can be taken
        // over one after the other.
        EXPECT_EQ(job.TakeFileList().size(), 2u);
    }
}

}  // namespace
}  // namespace quillpack::packaging
