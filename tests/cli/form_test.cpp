// The --form file: its reader and atomic writer in process, and the built vandrelcalc
// keeping the control's settings in it from one run to the next.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cli/form_file.hpp"
#include "cli_process.hpp"
#include "vandrelcalc/control.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::cli {
namespace {

namespace fs = std::filesystem;
using testing::CliConversation;
using testing::ProcessResult;
using testing::RunCli;

constexpr std::chrono::milliseconds ANSWER_TIMEOUT{30000};

const std::string DEFAULT_CAPTION = Utf16ToUtf8(control::DEFAULT_ERROR_CAPTION);
const std::string NEW_INSTANCE_FORM =
    "{\n  \"ErrorShowEnabled\": true,\n  \"ErrorWindowCaption\": \"" + DEFAULT_CAPTION + "\"\n}\n";

// A fresh directory for each test, removed with everything in it afterwards.
class FormFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vandrelcalc-form-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  std::string PathOf(const std::string& name) const { return (directory_ / name).string(); }

  void Write(const std::string& name, const std::string& content) const {
    std::ofstream out(PathOf(name), std::ios::binary);
    out << content;
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The names in the directory: a temporary file left behind would show here.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  fs::path directory_;
};

std::string Reason(const std::string& path) {
  try {
    ReadFormFile(path);
  } catch (const FormFileError& error) {
    return error.what();
  }
  return "(read without error)";
}

TEST_F(FormFileTest, AMissingFileIsNoFormYet) {
  EXPECT_EQ(ReadFormFile(PathOf("new.json")), std::nullopt);
  EXPECT_EQ(Reason(PathOf("no-such-directory/new.json")),
            "the file cannot be opened: No such file or directory");
}

TEST_F(FormFileTest, WhatIsNotAFormIsNamed) {
  struct Case {
    std::string content;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"", "the file is not valid JSON (line 1, column 1)"},
      {R"({"ErrorShowEnabled":true)", "the file is not valid JSON (line 1, column 25)"},
      {"{\n  \"ErrorShowEnabled\": tru\n}\n", "the file is not valid JSON (line 2, column 26)"},
      {"[true]", "the file does not hold a JSON object"},
      {"\"ErrorShowEnabled\"", "the file does not hold a JSON object"},
      {R"({"ErrorShowEnabled":null})",
       "the file's store value ErrorShowEnabled must be a Boolean, a number or a string"},
      {R"({"ErrorWindowCaption":["a"]})",
       "the file's store value ErrorWindowCaption must be a Boolean, a number or a string"},
      {R"({"ErrorShowEnabled":1e999})", "the file holds a number beyond the range of a double"},
      {"{\"ErrorWindowCaption\":\"\xe5\xb2\"}", "the file is not UTF-8 (byte 23)"},
      {std::string(MAX_FORM_FILE_BYTES + 1, ' '),
       "the file is larger than " + std::to_string(MAX_FORM_FILE_BYTES) +
           " bytes, too large for a form"},
  };
  for (const Case& c : cases) {
    Write("form.json", c.content);
    EXPECT_EQ(Reason(PathOf("form.json")), c.reason) << c.content.substr(0, 40);
  }
  EXPECT_EQ(Reason(directory_.string()), "not a regular file");
  ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
  EXPECT_EQ(Reason(PathOf("fifo")), "not a regular file") << "and no wait for a writer";
}

TEST_F(FormFileTest, WrittenFormsReadBack) {
  const PropertyStore store = {{"ErrorShowEnabled", false},
                               {"ErrorWindowCaption", std::string{"  标题 \"q\"\\"}},
                               {"Width", 1.5}};
  WriteFormFile(PathOf("form.json"), store);
  EXPECT_EQ(ReadFormFile(PathOf("form.json")), store);
  EXPECT_EQ(Names(), std::set<std::string>{"form.json"});
}

TEST_F(FormFileTest, ReplacingKeepsPermissionsAndSymbolicLinks) {
  Write("real.json", "{}");
  ASSERT_EQ(chmod(PathOf("real.json").c_str(), 0640), 0);
  fs::create_symlink("real.json", directory_ / "form.json");

  const PropertyStore store = {{"ErrorShowEnabled", true}};
  WriteFormFile(PathOf("form.json"), store);
  EXPECT_TRUE(fs::is_symlink(directory_ / "form.json"));
  EXPECT_EQ(Read("real.json"), "{\n  \"ErrorShowEnabled\": true\n}\n");
  struct stat info {};
  ASSERT_EQ(stat(PathOf("real.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), (std::set<std::string>{"form.json", "real.json"}));
}

TEST_F(FormFileTest, AFailedWriteLeavesNothingBehind) {
  fs::create_directory(directory_ / "form.json");  // rename cannot put a file over it
  try {
    WriteFormFile(PathOf("form.json"), {{"ErrorShowEnabled", true}});
    ADD_FAILURE() << "a directory was replaced";
  } catch (const FormFileError& error) {
    EXPECT_EQ(std::string{error.what()}.rfind("the file cannot be replaced: ", 0), 0u)
        << error.what();
  }
  EXPECT_EQ(Names(), std::set<std::string>{"form.json"});
  EXPECT_TRUE(fs::is_directory(directory_ / "form.json"));
}

TEST_F(FormFileTest, AMissingFileStartsANewInstanceAndIsWrittenAtExit) {
  const std::string form = PathOf("form.json");
  const ProcessResult r = RunCli({"--form", form, "--json"}, "{\"op\":\"state\"}\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\"error_show_enabled\":true,\"error_window_caption\":\"" + DEFAULT_CAPTION),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Read("form.json"), NEW_INSTANCE_FORM);
  EXPECT_EQ(Names(), std::set<std::string>{"form.json"}) << "no temporary file is left";
}

TEST_F(FormFileTest, SettingsChangedInOneRunAreLoadedByTheNext) {
  const std::string form = "--form=" + PathOf("form.json");
  const ProcessResult set = RunCli(
      {form, "--json"},
      "{\"op\":\"set\",\"property\":\"ErrorWindowCaption\",\"value\":\"表单标题\"}\n");
  ASSERT_EQ(set.exit_status, 0) << set.err;

  const ProcessResult shown = RunCli({form, "(1"});
  EXPECT_EQ(shown.err, "表单标题\n  错误号：1\n  错误信息：括号不配对! \n");

  // Options given with --form change the settings that are saved.
  EXPECT_EQ(RunCli({form, "--no-error-box", "1"}).exit_status, 0);
  const ProcessResult quiet = RunCli({form, "1/0"});
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.exit_status, 1);
  EXPECT_EQ(Read("form.json"),
            "{\n  \"ErrorShowEnabled\": false,\n  \"ErrorWindowCaption\": \"表单标题\"\n}\n");
}

TEST_F(FormFileTest, AStoredInstanceLoadsWhatIsStored) {
  // A blank caption loads blank: only the property setter replaces it.
  Write("blank.json", R"({"ErrorShowEnabled":true,"ErrorWindowCaption":"  "})");
  const ProcessResult blank = RunCli({"--form", PathOf("blank.json"), "(1"});
  EXPECT_EQ(blank.err, "  \n  错误号：1\n  错误信息：括号不配对! \n");
  EXPECT_EQ(Read("blank.json"),
            "{\n  \"ErrorShowEnabled\": true,\n  \"ErrorWindowCaption\": \"  \"\n}\n");

  // Neither key: a stored instance without InitProperties, so no box is shown.
  Write("empty.json", "{}");
  const ProcessResult empty = RunCli({"--form", PathOf("empty.json"), "(1"});
  EXPECT_EQ(empty.err, "");
  EXPECT_EQ(Read("empty.json"),
            "{\n  \"ErrorShowEnabled\": false,\n  \"ErrorWindowCaption\": \"\"\n}\n");
}

TEST_F(FormFileTest, AFileThatDoesNotParseStopsTheRunAndStaysAsItWas) {
  const std::string torn = "{\"ErrorShowEnabled\":tr";
  Write("form.json", torn);
  const std::string form = PathOf("form.json");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--form", form, "1+1"}, {"--form", form, "--json"}}) {
    const ProcessResult r = RunCli(args, "{\"op\":\"state\"}\n");
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vandrelcalc: --form " + form +
                         ": the file is not valid JSON (line 1, column 23); the file was left as "
                         "it was\n");
    EXPECT_EQ(Read("form.json"), torn);
    EXPECT_EQ(Names(), std::set<std::string>{"form.json"});
  }
}

TEST_F(FormFileTest, APathThatHoldsNoFileStopsTheRun) {
  const std::string form = PathOf("form.json");
  fs::create_directory(form);
  const ProcessResult r = RunCli({"--form", form, "1+1"});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "vandrelcalc: --form " + form +
                       ": not a regular file; the file was left as it was\n");
}

TEST_F(FormFileTest, AFormThatCannotBeSavedAtExitSetsTheExitStatus) {
  fs::create_directory(directory_ / "forms");
  CliConversation cli({"--form", PathOf("forms/form.json"), "--json"});
  cli.Send("{\"op\":\"eval\",\"exp\":\"1+1\"}\n");
  ASSERT_TRUE(cli.ReadLine(ANSWER_TIMEOUT).has_value());
  fs::remove(directory_ / "forms");  // the form's directory is gone before the run ends
  EXPECT_EQ(cli.Finish(), 2);
  EXPECT_EQ(Names(), std::set<std::string>{});
}

}  // namespace
}  // namespace vandrelcalc::cli
