// The --form file: its reader and atomic writer in process, and the built vandrelcalc
// keeping the control's settings in it from one run to the next.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cli/form_file.hpp"
#include "cli/store_json.hpp"
#include "cli_process.hpp"
#include "vandrelcalc/control.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::cli {
namespace {

namespace fs = std::filesystem;
using testing::CliConversation;
using testing::ProcessResult;
using testing::PromptConversation;
using testing::RunCli;

// Half a minute is the limit passed to each ReadLine, so a run that never answers ends in a failed
// assertion instead of a test that hangs.
constexpr std::chrono::milliseconds ANSWER_TIMEOUT{30000};

const std::string DEFAULT_CAPTION = Utf16ToUtf8(control::DEFAULT_ERROR_CAPTION);
// The caption is pasted between the quotes without JSON escaping, so this text matches a written
// form only while the default caption has no quote, backslash or control character. It also relies
// on DEFAULT_CAPTION being defined above it, since constants in one source file are initialised in
// order.
const std::string NEW_INSTANCE_FORM =
    "{\n  \"ErrorShowEnabled\": true,\n  \"ErrorWindowCaption\": \"" + DEFAULT_CAPTION + "\"\n}\n";

// A fresh directory for each test, removed with everything in it afterwards.
class FormFileTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the six X characters in place, which is why the pattern is a modifiable
  // string passed through data(). directory_ is set only once the directory exists, and a failed
  // ASSERT here keeps the test body from running.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vandrelcalc-form-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  // The error_code overload keeps a failed clean-up from throwing or failing a test that passed.
  // GoogleTest calls this even after a failed SetUp; directory_ is then empty and there is nothing
  // to remove.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  std::string PathOf(const std::string& name) const { return (directory_ / name).string(); }

  // Binary mode keeps line endings and invalid UTF-8 exactly as given. An existing file is
  // truncated in place, so it keeps its inode and permissions, and the stream is closed on return,
  // before a run reads the file.
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream out(PathOf(name), std::ios::binary);
    out << content;
  }

  // A file that cannot be opened reads as an empty string, just as an empty file does, so a
  // comparison proves the file exists only when the expected text is not empty.
  std::string Read(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The names in the directory: a temporary file left behind would show here.
  std::set<std::string> Names() const {
    // A set makes the comparison independent of the order in which the directory is listed. The
    // listing is not recursive: a subdirectory counts as one name and its contents do not show.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  fs::path directory_;
};

// Turns the reader's exception into text that a test can compare. The fixed phrase at the end is
// returned for a form that was read and also for a missing one, while an exception of another type
// passes through and fails the test.
std::string Reason(const std::string& path) {
  try {
    ReadFormFile(path);
  } catch (const FormFileError& error) {
    return error.what();
  }
  return "(read without error)";
}

// Both paths lack a file, but only the one whose directory exists counts as a form yet to be
// written. A missing directory is an error at once, as nothing could be saved there later.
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
  // Lines and columns count from one and point to where parsing stopped: the unclosed object is 24
  // characters long, so the error is at column 25, one past its end. The UTF-8 position counts
  // from zero: 23 bytes come before the cut-off character. The last case is all spaces, which is
  // not valid JSON either, so its expected reason shows that the size is judged first.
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
      {std::string(MAX_FORM_FILE_BYTES + 1, ' '), "the file is larger than " +
                                                      std::to_string(MAX_FORM_FILE_BYTES) +
                                                      " bytes, too large for a form"},
  };
  for (const Case& c : cases) {
    Write("form.json", c.content);
    EXPECT_EQ(Reason(PathOf("form.json")), c.reason) << c.content.substr(0, 40);
  }
  EXPECT_EQ(Reason(directory_.string()), "not a regular file");
  // An ordinary open of a FIFO for reading blocks until a writer appears, and none ever does here,
  // so a reader that simply opened the path would hang the test.
  ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
  EXPECT_EQ(Reason(PathOf("fifo")), "not a regular file") << "and no wait for a writer";
}

TEST_F(FormFileTest, WrittenFormsReadBack) {
  // The caption combines leading spaces, non-ASCII text, quotes and a backslash, and the number
  // has a fraction, so a loss in either escaping or number conversion breaks the equality below.
  const PropertyStore store = {{"ErrorShowEnabled", false},
                               {"ErrorWindowCaption", std::string{"  标题 \"q\"\\"}},
                               {"Width", 1.5}};
  WriteFormFile(PathOf("form.json"), store);
  EXPECT_EQ(ReadFormFile(PathOf("form.json")), store);
  EXPECT_EQ(Names(), std::set<std::string>{"form.json"});
}

// The settings as the instance saves them, for the in-place edits below.
PropertyStore Settings(bool shown, std::string caption) {
  return {{"ErrorShowEnabled", shown}, {"ErrorWindowCaption", std::move(caption)}};
}

// SetStoreJsonMembers takes a JSON text and a store and returns the text with only the store's
// members altered. Each case compares the result byte for byte, then parses it to confirm that it
// holds the store's values.
TEST(StoreJsonMembersTest, OnlyTheStoresValuesChange) {
  struct Case {
    const char* what;
    std::string text;
    PropertyStore store;
    std::string edited;
  };
  const std::vector<Case> cases = {
      {"others' nested values skipped to their matching bracket",
       R"({"Layout":{"panes":[1,{"t":"]}\"{"}],"e":[]},"ErrorShowEnabled":false,)"
       R"("ErrorWindowCaption":"x"})",
       Settings(true, "c"),
       R"({"Layout":{"panes":[1,{"t":"]}\"{"}],"e":[]},"ErrorShowEnabled":true,)"
       R"("ErrorWindowCaption":"c"})"},
      {"values that read as the store's keep their text",
       R"({"ErrorShowEnabled" : true , "ErrorWindowCaption":"\u0063", "Width": 3})",
       {{"ErrorShowEnabled", true}, {"ErrorWindowCaption", std::string{"c"}}, {"Width", 3.0}},
       R"({"ErrorShowEnabled" : true , "ErrorWindowCaption":"\u0063", "Width": 3})"},
      {"a name written with escapes is that name",
       R"({"Error\u0053howEnabled":false})",
       {{"ErrorShowEnabled", true}},
       R"({"Error\u0053howEnabled":true})"},
      {"every member of a name given twice",
       R"({"ErrorWindowCaption":"a","ErrorWindowCaption":"b"})",
       {{"ErrorWindowCaption", std::string{"c"}}},
       R"({"ErrorWindowCaption":"c","ErrorWindowCaption":"c"})"},
      {"a value of another type",
       R"({"ErrorShowEnabled":"yes"})",
       {{"ErrorShowEnabled", false}},
       R"({"ErrorShowEnabled":false})"},
      {"names added after the last member, laid out as it is", "{\"Theme\":\"dark\", \"W\" :1}\n",
       Settings(true, "c"),
       "{\"Theme\":\"dark\", \"W\" :1, \"ErrorShowEnabled\" :true, \"ErrorWindowCaption\" "
       ":\"c\"}\n"},
      {"an empty object given members as a new form is", " { \n } \n", Settings(true, "c"),
       " {\n  \"ErrorShowEnabled\": true,\n  \"ErrorWindowCaption\": \"c\"\n} \n"},
      {"texts escaped as a form writes them",
       R"({"ErrorWindowCaption":""})",
       {{"ErrorWindowCaption", std::string{"\"表\"\\\x01"}}},
       R"({"ErrorWindowCaption":"\"表\"\\\u0001"})"},
      {"a byte-order mark kept",
       "\xEF\xBB\xBF{\"ErrorShowEnabled\":false}",
       {{"ErrorShowEnabled", true}},
       "\xEF\xBB\xBF{\"ErrorShowEnabled\":true}"},
      {"an empty store", R"({"a":1})", {}, R"({"a":1})"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> edited = SetStoreJsonMembers(c.text, c.store);
    // An assertion rather than an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(edited.has_value()) << c.what;
    EXPECT_EQ(*edited, c.edited) << c.what;
    // For a name given twice the parser keeps the last value, so this check alone would miss a
    // stale first one; the text comparison above catches it. The parser also skips a leading
    // byte-order mark.
    const nlohmann::json read = nlohmann::json::parse(*edited);  // and reads as the store
    const nlohmann::json stored = nlohmann::json::parse(StoreToJson(c.store).dump());
    // Only the store's names are looked up, so members belonging to others are left to the text
    // comparison, and an empty store checks nothing here.
    for (const auto& [name, value] : stored.items()) {
      EXPECT_EQ(read.at(name), value) << c.what << ": " << name;
    }
  }
}

TEST(StoreJsonMembersTest, WhatIsNotOneObjectIsNotEdited) {
  // The texts cover no value at all, values other than an object, a second value after the object,
  // a trailing comma, a missing colon, and a string, array or object left unclosed. Each must give
  // no result instead of a partly edited text.
  for (const std::string text : {"", " ", "[]", "\"{}\"", "{} {}", "{\"a\":1,}", "{\"a\" 1}",
                                 "{\"a\":\"1}", "{\"a\":[1}", "{\"a\":1"}) {
    EXPECT_EQ(SetStoreJsonMembers(text, Settings(true, "c")), std::nullopt) << text;
  }
}

TEST_F(FormFileTest, ReplacingKeepsPermissionsAndSymbolicLinks) {
  Write("real.json", "{}");
  // 0640 differs from the 0600 that a private temporary file usually has, so a replacement that
  // kept its own mode would be noticed below.
  ASSERT_EQ(chmod(PathOf("real.json").c_str(), 0640), 0);
  fs::create_symlink("real.json", directory_ / "form.json");

  const PropertyStore store = {{"ErrorShowEnabled", true}};
  WriteFormFile(PathOf("form.json"), store);
  // Renaming a new file onto form.json itself would turn the link into a regular file and leave
  // real.json with its old text.
  EXPECT_TRUE(fs::is_symlink(directory_ / "form.json"));
  EXPECT_EQ(Read("real.json"), "{\n  \"ErrorShowEnabled\": true\n}\n");
  struct stat info {};
  ASSERT_EQ(stat(PathOf("real.json").c_str(), &info), 0);
  // The mask drops the file type bits from st_mode and keeps the permission, set-id and sticky
  // bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), (std::set<std::string>{"form.json", "real.json"}));
}

TEST_F(FormFileTest, AFailedWriteLeavesNothingBehind) {
  fs::create_directory(directory_ / "form.json");  // rename cannot put a file over it
  try {
    WriteFormFile(PathOf("form.json"), {{"ErrorShowEnabled", true}});
    ADD_FAILURE() << "a directory was replaced";
  } catch (const FormFileError& error) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The system's own wording after it is left open.
    EXPECT_EQ(std::string{error.what()}.rfind("the file cannot be replaced: ", 0), 0u)
        << error.what();
  }
  EXPECT_EQ(Names(), std::set<std::string>{"form.json"});
  EXPECT_TRUE(fs::is_directory(directory_ / "form.json"));
}

// The request only asks for the state and changes nothing, yet the form is written, because there
// was no file that already held the new instance's settings.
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
  const ProcessResult set =
      RunCli({form, "--json"},
             "{\"op\":\"set\",\"property\":\"ErrorWindowCaption\",\"value\":\"表单标题\"}\n");
  ASSERT_EQ(set.exit_status, 0) << set.err;

  // The unmatched parenthesis raises error 1, and the box appears on standard error with the
  // caption saved by the previous process as its first line.
  const ProcessResult shown = RunCli({form, "(1"});
  EXPECT_EQ(shown.err, "表单标题\n  错误号：1\n  错误信息：括号不配对! \n");

  // Options given with --form change the settings that are saved.
  EXPECT_EQ(RunCli({form, "--no-error-box", "1"}).exit_status, 0);
  // This run has no option of its own, so the silence comes from the saved setting. The failed
  // calculation still shows in exit status 1.
  const ProcessResult quiet = RunCli({form, "1/0"});
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.exit_status, 1);
  EXPECT_EQ(Read("form.json"),
            "{\n  \"ErrorShowEnabled\": false,\n  \"ErrorWindowCaption\": \"表单标题\"\n}\n");
}

TEST_F(FormFileTest, AStoredInstanceLoadsWhatIsStored) {
  // A blank caption loads blank: only the property setter replaces it.
  const std::string blank = R"({"ErrorShowEnabled":true,"ErrorWindowCaption":"  "})";
  Write("blank.json", blank);
  const ProcessResult shown = RunCli({"--form", PathOf("blank.json"), "(1"});
  EXPECT_EQ(shown.err, "  \n  错误号：1\n  错误信息：括号不配对! \n");
  EXPECT_EQ(Read("blank.json"), blank);

  // Neither key: a stored instance without InitProperties, so no box is shown. Read
  // again, the file would place the same, so it stays as it is.
  Write("empty.json", "{}");
  const ProcessResult empty = RunCli({"--form", PathOf("empty.json"), "(1"});
  EXPECT_EQ(empty.err, "");
  EXPECT_EQ(Read("empty.json"), "{}");
}

TEST_F(FormFileTest, AFileThatDoesNotParseStopsTheRunAndStaysAsItWas) {
  // The torn text is 22 characters long, so the error is reported at column 23, one past the end.
  const std::string torn = "{\"ErrorShowEnabled\":tr";
  Write("form.json", torn);
  const std::string form = PathOf("form.json");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--form", form, "1+1"}, {"--form", form, "--json"}}) {
    const ProcessResult r = RunCli(args, "{\"op\":\"state\"}\n");
    EXPECT_EQ(r.exit_status, 2);
    // Empty output in both modes shows that the run stops before it evaluates the expression or
    // answers the request.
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
  EXPECT_EQ(r.err,
            "vandrelcalc: --form " + form + ": not a regular file; the file was left as it was\n");
}

TEST_F(FormFileTest, AFormThatCannotBeSavedAtExitSetsTheExitStatus) {
  fs::create_directory(directory_ / "forms");
  CliConversation cli({"--form", PathOf("forms/form.json"), "--json"});
  cli.Send("{\"op\":\"eval\",\"exp\":\"1+1\"}\n");
  // Waiting for the answer makes sure the run has got past loading the form before its directory
  // disappears; otherwise it would fail for a missing directory at the start instead of at exit.
  ASSERT_TRUE(cli.ReadLine(ANSWER_TIMEOUT).has_value());
  // fs::remove deletes a directory only when it is empty and throws otherwise, so this line also
  // shows that the run has put no file there so far.
  fs::remove(directory_ / "forms");  // the form's directory is gone before the run ends
  EXPECT_EQ(cli.Finish(), 2);
  EXPECT_EQ(Names(), std::set<std::string>{});
}

TEST_F(FormFileTest, SettingsThatWouldNotReadBackAreNotWritten) {
  struct Case {
    const char* what;
    std::string caption;
  };
  // The limit applies to bytes as written, not to characters. 70,000 ASCII characters pass 65,536
  // directly, 22,000 characters of three bytes make 66,000, and 20,000 control characters at six
  // bytes each make 120,000.
  const std::vector<Case> cases = {
      {"70,000 ASCII characters", std::string(70000, 'x')},
      {"22,000 CJK characters (three bytes each)",
       [] {
         std::string cjk;
         for (int i = 0; i < 22000; ++i) cjk += "表";
         return cjk;
       }()},
      {"20,000 control characters (written as \\u0001)", std::string(20000, '\x01')},
  };
  const std::string form = PathOf("form.json");
  Write("form.json", NEW_INSTANCE_FORM);
  for (const Case& c : cases) {
    const ProcessResult r = RunCli({"--form", form, "--caption", c.caption, "1"});
    EXPECT_EQ(r.exit_status, 2) << c.what;
    // The message is matched in two parts because the byte count between them differs from case to
    // case.
    EXPECT_NE(r.err.find("the settings could not be saved: the settings take "), std::string::npos)
        << c.what << ": " << r.err;
    EXPECT_NE(r.err.find("bytes, more than the 65536 a form file may hold"), std::string::npos)
        << c.what;
    EXPECT_EQ(Read("form.json"), NEW_INSTANCE_FORM) << c.what;
  }
  EXPECT_EQ(RunCli({"--form", form, "1"}).exit_status, 0) << "the file still reads";
  EXPECT_EQ(Names(), std::set<std::string>{"form.json"});
}

// The form an audit found rewritten by every run: sorted, re-indented, 3 written 3.0
// and the large number's digits lost.
const std::string OWNERS_FORM =
    R"({"ErrorShowEnabled":true,"ErrorWindowCaption":"mine","Theme":"dark","Width":3,)"
    R"("Big":12345678901234567890,"Ratio":0.1})";

// Replacing a file by rename changes its inode, and writing it in place changes its modification
// time, so both are needed to show that it was left alone.
struct FileIdentity {
  ino_t inode;
  timespec modified;
};

FileIdentity IdentityOf(const std::string& path) {
  struct stat info {};
  // The ASSERT macros can be used only in functions returning void, so a failure is recorded here
  // and the zeroed values are returned.
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return {info.st_ino, info.st_mtim};
}

TEST_F(FormFileTest, ARunThatChangesNoSettingLeavesTheFileUntouched) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
  };
  // The last case changes the caption and restores it within one run, so what counts is how the
  // settings stand at the end compared with those loaded, not whether a setter was called.
  const std::vector<Case> cases = {
      {"an expression", {"1"}, ""},
      {"the settings given as they are stored", {"--caption", "mine", "1"}, ""},
      {"a JSON Lines run", {"--json"}, "{\"op\":\"state\"}\n"},
      {"a caption set and set back",
       {"--json"},
       "{\"op\":\"set\",\"property\":\"ErrorWindowCaption\",\"value\":\"other\"}\n"
       "{\"op\":\"set\",\"property\":\"ErrorWindowCaption\",\"value\":\"mine\"}\n"},
  };
  const std::string form = PathOf("form.json");
  for (const Case& c : cases) {
    Write("form.json", OWNERS_FORM);
    const timespec long_ago[2] = {{.tv_sec = 1000000000, .tv_nsec = 0},
                                  {.tv_sec = 1000000000, .tv_nsec = 0}};
    // Setting an old time makes a rewrite visible even if it happens within the clock's
    // resolution. It has to follow Write, which would itself update the time.
    ASSERT_EQ(utimensat(AT_FDCWD, form.c_str(), long_ago, 0), 0);
    const FileIdentity before = IdentityOf(form);

    std::vector<std::string> args = {"--form", form};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = RunCli(args, c.input);
    EXPECT_EQ(r.exit_status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(Read("form.json"), OWNERS_FORM) << c.what;
    const FileIdentity after = IdentityOf(form);
    EXPECT_EQ(after.inode, before.inode) << c.what << ": the file was replaced";
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec) << c.what << ": the file was written";
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec) << c.what;
    EXPECT_EQ(Names(), std::set<std::string>{"form.json"}) << c.what;
  }
}

TEST_F(FormFileTest, AChangedSettingIsTheOnlyTextThatChanges) {
  // Keys in no order, others' names and values with escapes and other scripts, numbers
  // JSON reads as doubles, and a layout of the owner's own.
  const std::string layout =
      "\xEF\xBB\xBF"
      R"({ "Th\u0065me" : "da\"rk\\",)"
      "\n"
      "\t"
      R"("ErrorWindowCaption":"%s",)"
      "\r\n"
      R"(  "名前": "値 \ud83d\ude00", "Big": 12345678901234567890,)"
      "\n"
      R"(  "Ratio":0.1, "Width": 3, "Exp": 1E+2, "Neg": -0,)"
      "\n"
      R"(  "ErrorShowEnabled": true, "{[\"]}": "]}")"
      "\n"
      "}  \n";
  // The caption goes in place of the two-character marker as raw text, so the caller must pass it
  // already escaped for JSON.
  const auto with_caption = [&](const std::string& caption) {
    std::string text = layout;
    return text.replace(text.find("%s"), 2, caption);
  };
  const std::string form = PathOf("form.json");
  Write("form.json", with_caption("mine"));

  ASSERT_EQ(RunCli({"--form", form, "--caption", "yours", "1"}).exit_status, 0);
  EXPECT_EQ(Read("form.json"), with_caption("yours"));

  // The request's escapes decode to a real quote and the control character 1, and saving has to
  // escape both again. The expected file text therefore looks like the request's value.
  const ProcessResult set =
      RunCli({"--form", form, "--json"},
             R"({"op":"set","property":"ErrorWindowCaption","value":"标\"题\u0001"})"
             "\n");
  ASSERT_EQ(set.exit_status, 0) << set.err;
  EXPECT_EQ(Read("form.json"), with_caption(R"(标\"题\u0001)"));
}

TEST_F(FormFileTest, AMissingSettingIsAddedLaidOutAsTheLastKey) {
  // The last member stands on its own line, indented by four spaces, with a space on both sides of
  // its colon. The added caption must repeat all of that, and the line break before the closing
  // brace must stay.
  Write("form.json", "{\n    \"Theme\" : \"dark\",\n    \"ErrorShowEnabled\" : true\n}\n");
  ASSERT_EQ(RunCli({"--form", PathOf("form.json"), "--caption", "c", "1"}).exit_status, 0);
  EXPECT_EQ(Read("form.json"),
            "{\n    \"Theme\" : \"dark\",\n    \"ErrorShowEnabled\" : true,\n"
            "    \"ErrorWindowCaption\" : \"c\"\n}\n");
}

TEST_F(FormFileTest, KeysTheInstanceDoesNotKnowAreKept) {
  Write("form.json", OWNERS_FORM);
  ASSERT_EQ(RunCli({"--form", PathOf("form.json"), "--caption", "yours", "1"}).exit_status, 0);
  std::string expected = OWNERS_FORM;
  // The word occurs once in the form, so this swaps just the caption. Comparing whole texts also
  // checks the digits of the large number, which parsing to a double would lose.
  expected.replace(expected.find("mine"), 4, "yours");
  EXPECT_EQ(Read("form.json"), expected);
}

TEST_F(FormFileTest, AValueThatDoesNotReadBackIsNamedAndTheFileStays) {
  const std::string stored = R"({"ErrorShowEnabled":"yes","ErrorWindowCaption":"mine"})";
  Write("form.json", stored);
  const std::string form = PathOf("form.json");
  const std::string note = "vandrelcalc: --form " + form +
                           ": ErrorShowEnabled \"yes\" is read as false; the file is kept as it "
                           "is unless the settings change\n";
  // A Boolean setting stored as text is reported, not refused. Nothing changed during the run, so
  // the mismatch alone must not cause a save.
  const ProcessResult r = RunCli({"--form", form, "1"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, note);
  EXPECT_EQ(Read("form.json"), stored);

  // A run that changes the settings saves them as the instance has them.
  const ProcessResult changed = RunCli({"--form", form, "--caption", "new", "1"});
  EXPECT_EQ(changed.err, note);
  // Once the caption changes, the save covers the whole store, so the stored "yes" becomes the
  // false it was read as.
  EXPECT_EQ(Read("form.json"), R"({"ErrorShowEnabled":false,"ErrorWindowCaption":"new"})");
}

// Whether the form holds the caption given: the settings were saved.
bool HoldsCaption(const std::string& text, const std::string& caption) {
  // The search includes the single space after the colon that a new form has, so it would not find
  // the caption in a compact file. The tests that use it start from no file or from an empty
  // object, and both give that layout.
  return text.find("\"ErrorWindowCaption\": \"" + caption + "\"") != std::string::npos;
}

TEST_F(FormFileTest, EndingSignalsSaveTheSettingsAndStillEndTheRun) {
  for (const int signal : {SIGTERM, SIGHUP, SIGPIPE, SIGINT}) {
    const std::string name = "form-" + std::to_string(signal) + ".json";
    CliConversation cli({"--form", PathOf(name), "--json"});
    cli.Send("{\"op\":\"set\",\"property\":\"ErrorWindowCaption\",\"value\":\"set\"}\n");
    // The answer shows that the request was carried out, so the signal cannot arrive before the
    // caption is set.
    ASSERT_TRUE(cli.ReadLine(ANSWER_TIMEOUT).has_value());
    cli.Signal(signal);  // while it waits for the next request
    // The run has to die from the signal itself, reported as -1 with the signal's number, rather
    // than save and exit normally, so that a parent process sees the true cause.
    EXPECT_EQ(cli.Finish(), -1) << signal;
    EXPECT_EQ(cli.end_signal(), signal);
    EXPECT_TRUE(HoldsCaption(Read(name), "set")) << signal << ": " << Read(name);
  }

  // At the prompt, waiting for a line, and as the terminal closes.
  for (const int signal : {SIGTERM, SIGHUP}) {
    const std::string name = "prompt-" + std::to_string(signal) + ".json";
    PromptConversation prompt({"--form", PathOf(name), "--caption", "typed"});
    ASSERT_TRUE(prompt.WaitFor("> "));
    prompt.Type("1+1\n");
    // The terminal turns each line feed into a carriage return and line feed. Waiting for the next
    // prompt as well means the run is idle at its input when the signal comes.
    ASSERT_TRUE(prompt.WaitFor("2\r\n> "));
    prompt.Signal(signal);
    const ProcessResult r = prompt.Finish();
    EXPECT_EQ(r.end_signal, signal) << r.out;
    EXPECT_TRUE(HoldsCaption(Read(name), "typed")) << signal << ": " << Read(name);
  }
}

TEST_F(FormFileTest, AWriteProtectedFileIsRefused) {
  Write("form.json", "{}");
  // Renaming over a file needs write permission on its directory, not on the file, so the system
  // would allow the replacement and the refusal has to come from the program's own check.
  ASSERT_EQ(chmod(PathOf("form.json").c_str(), 0444), 0);
  const ProcessResult r = RunCli({"--form", PathOf("form.json"), "--caption", "c", "1"});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.err, "vandrelcalc: --form " + PathOf("form.json") +
                       ": the settings could not be saved: the file is write-protected; the file "
                       "was left as it was\n");
  EXPECT_EQ(Read("form.json"), "{}");
}

TEST_F(FormFileTest, ReplacingKeepsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t OTHER_USER = 4321;
  constexpr gid_t OTHER_GROUP = 4322;
  Write("form.json", "{}");
  // A file that root creates belongs to root, so the replacement keeps these ids only if they are
  // set on it explicitly. They are plain numbers and need no matching account.
  ASSERT_EQ(chown(PathOf("form.json").c_str(), OTHER_USER, OTHER_GROUP), 0);
  ASSERT_EQ(chmod(PathOf("form.json").c_str(), 0604), 0);
  ASSERT_EQ(RunCli({"--form", PathOf("form.json"), "--caption", "c", "1"}).exit_status, 0);
  struct stat info {};
  ASSERT_EQ(stat(PathOf("form.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, OTHER_USER);
  EXPECT_EQ(info.st_gid, OTHER_GROUP);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_TRUE(HoldsCaption(Read("form.json"), "c"));
}

TEST_F(FormFileTest, OtherHardLinksKeepTheOldTextAndANoteSaysSo) {
  Write("form.json", "{}");
  // Both names share one inode until the save. Renaming a new file over form.json moves only that
  // name, so copy.json still leads to the old text, and the note counts the links other than the
  // one saved.
  fs::create_hard_link(directory_ / "form.json", directory_ / "copy.json");
  const ProcessResult r = RunCli({"--form", PathOf("form.json"), "--caption", "c", "1"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "vandrelcalc: --form " + PathOf("form.json") +
                       ": saved under this name only: the file's 1 other hard link keeps the old "
                       "settings\n");
  EXPECT_TRUE(HoldsCaption(Read("form.json"), "c"));
  EXPECT_EQ(Read("copy.json"), "{}");
}

TEST_F(FormFileTest, ASymbolicLinkIsWrittenThroughWhetherItsTargetExistsOrNot) {
  // The target does not exist yet, so the run has to follow the link by its text and create
  // target.json, not put a file in the link's place.
  fs::create_symlink("target.json", directory_ / "dangling.json");
  ASSERT_EQ(RunCli({"--form", PathOf("dangling.json"), "--caption", "c", "1"}).exit_status, 0);
  EXPECT_TRUE(fs::is_symlink(directory_ / "dangling.json"));
  EXPECT_TRUE(HoldsCaption(Read("target.json"), "c"));

  // A chain of links, relative ones included, ends at the same file.
  fs::create_directory(directory_ / "sub");
  // This relative target is resolved from sub, where the link lies, not from the working
  // directory: it leads up to dangling.json and from there to target.json.
  fs::create_symlink("../dangling.json", directory_ / "sub" / "chain.json");
  ASSERT_EQ(RunCli({"--form", PathOf("sub/chain.json"), "--caption", "d", "1"}).exit_status, 0);
  EXPECT_TRUE(HoldsCaption(Read("target.json"), "d"));
  EXPECT_EQ(Names(), (std::set<std::string>{"dangling.json", "sub", "target.json"}));
}

}  // namespace
}  // namespace vandrelcalc::cli
