// The built QUOREL.INF and QUOREL.HLP: sizes, and every place where the program
// draws a value or highlights an entry, checked against the screen images.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// An image is 25 rows of 80 cells, each a character byte followed by an attribute byte: 25 * 80 *
// 2 = 4000.
constexpr int kImageBytes = 4000;

std::vector<uint8_t> ReadFile(const std::string& name) {
  // QUOREL_BUILD_SHARE is set by the build; a file that cannot be opened reads as empty.
  std::ifstream in(std::string(QUOREL_BUILD_SHARE) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Record 1 is the title screen; screen image n is record n + 1.
class ScreenImages : public ::testing::Test {
 protected:
  // The file is read once and shared by all tests in the suite.
  static void SetUpTestSuite() { file_ = ReadFile("QUOREL.INF"); }

  static uint8_t Char(int image, int row, int col) { return Byte(image, row, col, 0); }
  static uint8_t Attr(int image, int row, int col) { return Byte(image, row, col, 1); }
  static std::string Text(int image, int row, int col, int width) {
    std::string s;
    for (int c = col; c < col + width; ++c) s += char(Char(image, row, c));
    return s;
  }

  static std::vector<uint8_t> file_;

 private:
  static uint8_t Byte(int image, int row, int col, int which) {
    // Rows and columns are 1-based, and image 0 is the first 4000 bytes. For example, the
    // attribute at image 1, row 2, column 12 is at 4000 + ((1 * 80) + 11) * 2 + 1 = 4183.
    std::size_t at = std::size_t(image) * kImageBytes + ((row - 1) * 80 + (col - 1)) * 2 + which;
    // Positions past the end read as 0, so a short file fails as mismatches instead of reading out
    // of bounds.
    return at < file_.size() ? file_[at] : 0;
  }
};
std::vector<uint8_t> ScreenImages::file_;

// Image 0, the title, plus images 1 to 10 make eleven.
TEST_F(ScreenImages, FileHoldsElevenImages) { EXPECT_EQ(file_.size(), 11u * kImageBytes); }

// A menu entry drawn on an image: the program colours columns first..last of the row.
struct Bar {
  int image, row, first, last;
  const char* label;
};

TEST_F(ScreenImages, MenuLabelsSitCentredInTheirBars) {
  const Bar bars[] = {
      // main menu: first column and length + 1 cells
      {1, 11, 3, 13, "PHONEBOOK"}, {1, 11, 16, 28, "SERIAL-PORT"}, {1, 11, 29, 35, "MODEM"},
      {1, 11, 41, 46, "FILE"},     {1, 11, 54, 63, "TERMINAL"},    {1, 11, 67, 78, "DISCONNECT"},
      {1, 12, 3, 10, "GLOBAL"},    {1, 12, 16, 24, "UTILITY"},     {1, 12, 29, 38, "PASSWORD"},
      {1, 12, 41, 46, "HELP"},     {1, 12, 54, 59, "QUIT"},
      // utility menu
      {8, 11, 13, 23, "DIRECTORY"}, {8, 11, 26, 31, "VIEW"}, {8, 11, 34, 41, "ERASE"},
      {8, 11, 43, 50, "RENAME"},    {8, 11, 53, 58, "HELP"}, {8, 11, 61, 66, "EXIT"},
      // password menu
      {10, 11, 13, 22, "PASSWORD"}, {10, 11, 25, 36, "NEW-PASSWORD"}, {10, 11, 39, 53, "TOGGLE-SERIAL"},
      {10, 11, 55, 60, "HELP"},     {10, 11, 63, 68, "EXIT"},
  };
  for (const Bar& b : bars) {
    SCOPED_TRACE(std::string("image ") + std::to_string(b.image) + " " + b.label);
    int width = b.last - b.first + 1;
    std::string label = b.label;
    // Any odd spare cell goes after the label. For example, ERASE (5 characters) in columns 34 to
    // 41 (width 8) gets one space before it and two after.
    int lead = (width - int(label.size())) / 2;
    // A label wider than its bar would make the padding negative, so the case stops here.
    ASSERT_LE(label.size(), std::size_t(width));
    EXPECT_EQ(Text(b.image, b.row, b.first, width),
              std::string(lead, ' ') + label + std::string(width - lead - label.size(), ' '));
    // Nothing of the label spills past the bar, where the highlight would not reach.
    EXPECT_EQ(Char(b.image, b.row, b.first - 1), ' ');
    // Column 81 does not exist, so a bar that ends at the right edge has no cell after it to
    // check.
    if (b.last < 80) {
      EXPECT_EQ(Char(b.image, b.row, b.last + 1), ' ');
    }
  }
}

// A place the program writes characters on, keeping the image's colours: it must be
// blank in the image and its colours must show text.
struct Place {
  int image, row, col, width;
  const char* what;
};

TEST_F(ScreenImages, ValuePlacesAreBlankAndReadable) {
  std::vector<Place> places;
  // Every image from 1 to 10 shows version, date and time in the same places; the title image
  // shows only the version.
  for (int image = 1; image <= 10; ++image) {
    places.push_back({image, 2, 12, 7, "version"});
    places.push_back({image, 6, 10, 8, "date"});
    places.push_back({image, 6, 68, 11, "time"});
  }
  places.push_back({0, 2, 12, 7, "title version"});
  for (int image : {1, 10}) {
    places.push_back({image, 25, 24, 10, "serial communication status"});
    places.push_back({image, 25, 63, 10, "auto-answer status"});
  }
  places.push_back({1, 16, 3, 60, "main menu description"});
  places.push_back({8, 15, 12, 40, "utility description"});
  places.push_back({10, 15, 12, 45, "password help line"});
  places.push_back({5, 10, 17, 18, "protocol"});
  places.push_back({5, 11, 17, 3, "retries"});
  for (int row = 10; row <= 14; ++row) places.push_back({7, row, 24, 4, "global option value"});
  for (int row = 20; row <= 21; ++row) places.push_back({7, row, 2, 37, "global option instructions"});
  for (int row = 10; row <= 24; ++row) places.push_back({7, row, 42, 37, "global option help"});
  for (int row = 9; row <= 24; ++row) {
    places.push_back({3, row, 42, 38, "serial port help box"});
    places.push_back({4, row, 47, 33, "modem help box"});
    places.push_back({5, row, 42, 38, "file transfer help"});
  }
  // Field widths for the nine serial-port values, starting at row 10.
  const int serialWidths[] = {1, 5, 1, 1, 5, 3, 6, 7, 4};
  for (int i = 0; i < 9; ++i) places.push_back({3, 10 + i, 21, serialWidths[i], "serial port value"});
  const int modemWidths[] = {3, 3, 5, 3, 3, 3, 3, 3, 17, 10, 7};
  for (int i = 0; i < 11; ++i) places.push_back({4, 10 + i, 25, modemWidths[i], "modem value"});
  for (int row = 11; row <= 23; ++row) places.push_back({2, row, 3, 77, "phonebook list line"});
  places.push_back({9, 8, 30, 18, "directory title"});
  places.push_back({9, 9, 19, 32, "pattern field"});
  for (int row = 12; row <= 24; ++row) places.push_back({9, row, 4, 74, "directory and viewer area"});

  for (const Place& p : places) {
    for (int col = p.col; col < p.col + p.width; ++col) {
      SCOPED_TRACE(std::string(p.what) + " image " + std::to_string(p.image) + " row " + std::to_string(p.row) +
                   " col " + std::to_string(col));
      EXPECT_EQ(Char(p.image, p.row, col), ' ');
      uint8_t a = Attr(p.image, p.row, col);
      // The low four bits are the foreground colour and the next four the background; if they are
      // equal, written text would match the background.
      EXPECT_NE(a & 0x0F, (a >> 4) & 0x0F) << "text would be invisible";
    }
  }
}

TEST_F(ScreenImages, SettingMenusLabelEveryItem) {
  struct Items {
    int image, firstRow, count, labelFirst, labelLast;
  };
  // Each entry gives the image, first row, item count, and the first and last column of the label
  // area.
  const Items menus[] = {{3, 10, 10, 3, 20}, {4, 10, 12, 3, 24}, {5, 10, 3, 3, 16}, {7, 10, 6, 3, 23}};
  for (const Items& m : menus) {
    for (int row = m.firstRow; row < m.firstRow + m.count; ++row) {
      std::string label = Text(m.image, row, m.labelFirst, m.labelLast - m.labelFirst + 1);
      EXPECT_NE(label.find_first_not_of(' '), std::string::npos) << "image " << m.image << " row " << row;
    }
  }
}

TEST_F(ScreenImages, PhonebookHeadingsStartAtTheListColumns) {
  // Each heading starts exactly at its column: the cell there is drawn and the cell to its left is
  // blank.
  for (int col : {3, 8, 35, 59, 67, 73, 77}) {
    EXPECT_NE(Char(2, 10, col), ' ') << "column " << col;
    EXPECT_EQ(Char(2, 10, col - 1), ' ') << "column " << col;
  }
}

TEST(HelpFile, SeventyRecordsOfPrintableText) {
  std::vector<uint8_t> help = ReadFile("QUOREL.HLP");
  // Seventy fixed records of 76 characters each.
  ASSERT_EQ(help.size(), 70u * 76u);
  for (std::size_t i = 0; i < help.size(); ++i)
    ASSERT_TRUE(help[i] >= 0x20 && help[i] < 0x7F) << "record " << i / 76 << " column " << i % 76 + 1;
  // The 70 records form five pages of 14, and each page must hold some non-blank text.
  for (int page = 0; page < 5; ++page) {
    std::string text(help.begin() + page * 14 * 76, help.begin() + (page + 1) * 14 * 76);
    EXPECT_NE(text.find_first_not_of(' '), std::string::npos) << "page " << page << " is empty";
  }
}

}  // namespace
