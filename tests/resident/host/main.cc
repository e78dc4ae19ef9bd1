// A resident wrapper with a stand-in pop-up, for the end-to-end tests: the pop-up draws
// a box with "TEST POP-UP" in the middle of the screen and closes on Esc.
#include <cstdio>
#include <cstring>

#include "kit/kit.hh"
#include "kit/resident/resident.hh"
#include "kit/resident/wrapper.hh"

namespace {

class BoxPopUp : public kit::resident::PopUp {
 public:
  void Run(kit::Kit& k) override {
    kit::TextScreen& s = k.screen();
    s.ClearScreen(kit::Attr(7, 0));
    kit::WindowId w = s.ShowWindow(kit::WindowSpec{kit::Rect{30, 11, 50, 13}, 6, 7, kit::Attr(15, 1), 0, kit::Attr(14, 1)});
    s.WriteInWindow(5, 2, "TEST POP-UP", kit::Attr(15, 1));
    s.SetCursorVisible(false);
    while (k.keyboard().ReadKey() != 27) {
    }
    s.CloseWindow(w);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (kit::resident::FindResident(kit::resident::kResidentName)) {
    std::printf("\nhost: already resident\n");
    return 0;
  }
  std::string error;
  std::unique_ptr<kit::resident::Wrapper> w = kit::resident::Wrapper::Install(&error);
  if (!w) {
    std::printf("\nhost: not installed: %s\n", error.c_str());
    return 0;
  }
  std::printf("\nhost: resident\n");
  std::fflush(stdout);
  BoxPopUp popUp;
  std::vector<std::string> command(argv + 1, argv + argc);
  int code = w->Run(popUp, command, &error);
  if (!error.empty()) std::fprintf(stderr, "host: %s\n", error.c_str());
  return code;
}
