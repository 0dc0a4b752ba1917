// InputLines when the input arrives in pieces: lines that cross reads, a byte-order mark cut
// in two, and a last line without its line end read the same by Next and by NextView.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/input_lines.hpp"

namespace vandrelcalc::cli {
namespace {

// A descriptor whose every read returns one of pieces, in order, and then the end.
class PieceInput {
 public:
  explicit PieceInput(const std::vector<std::string>& pieces) {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds_), 0);
    for (const std::string& piece : pieces) {
      EXPECT_EQ(write(fds_[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    }
    close(fds_[1]);
  }
  ~PieceInput() { close(fds_[0]); }
  PieceInput(const PieceInput&) = delete;
  PieceInput& operator=(const PieceInput&) = delete;
  int fd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

std::vector<std::string> ReadByView(const std::vector<std::string>& pieces) {
  PieceInput input(pieces);
  InputLines lines(input.fd());
  std::vector<std::string> read;
  std::string_view line;
  while (lines.NextView(line) == InputLines::Got::Line) read.emplace_back(line);
  return read;
}

std::vector<std::string> ReadByCopy(const std::vector<std::string>& pieces) {
  PieceInput input(pieces);
  InputLines lines(input.fd());
  std::vector<std::string> read;
  std::string line;
  while (lines.Next(line) == InputLines::Got::Line) read.push_back(line);
  return read;
}

TEST(InputLines, LinesAcrossReadsComeWholeAndInOrder) {
  const std::string mark = "\xef\xbb\xbf";
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"one read", {mark + "1+1\n2\n"}, {"1+1", "2"}},
      {"a mark cut in two",
       {"\xef\xbb",
        "\xbf"
        "1+",
        "1\n2", "+2\n3\n", "4"},
       {"1+1", "2+2", "3", "4"}},
      {"a mark alone in its read", {mark, "5\n", mark + "6\n"}, {"5", mark + "6"}},
      {"line ends at the read's end", {"7\n", "\n", "8\r\n"}, {"7", "", "8\r"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadByView(c.pieces), c.lines) << c.what;
    EXPECT_EQ(ReadByCopy(c.pieces), c.lines) << c.what;
  }
}

}  // namespace
}  // namespace vandrelcalc::cli
