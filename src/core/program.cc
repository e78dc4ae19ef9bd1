/*
 * Carries the program from start-up to shut-down. StartUp saves the terminal's screen and cursor
 * into SavedDosScreen, slides in the title from QUOREL.INF, reads ten more screen images, then
 * loads the set-up, phonebook and help. RunMainMenu follows, and ShutDown writes what changed and
 * slides the saved screen back. ConnectServices runs first so the lower layers can reach the save,
 * help and transfer functions. A kit::ProgramEnd unwinds into RunQuorel, which decides whether
 * shut-down still runs.
 */
#include "core/program.hh"

#include <cstdlib>

#include "core/help.hh"
#include "core/main_menu.hh"
#include "core/shutdown_hooks.hh"
#include "core/setup_file.hh"
#include "screen/clock.hh"
#include "screen/helpers.hh"
#include "screen/text.hh"
#include "kit/host/program_end.hh"
#include "kit/log/log.hh"
#include "kit/serial/serial_line.hh"
#include "terminal/capture.hh"
#include "xfer/transfer_prompts.hh"
#include "modem/modem_line.hh"
#include "phonebook/phonebook_store.hh"

namespace quorel {

namespace {

// Copies the last k rows of an image into screen rows 1..k, for the slide-down effect.
void SlideStep(App& app, const std::vector<uint8_t>& image, int k) {
  kit::Rect top{1, 1, kit::kScreenCols, k};
  // Rows are taken from the end of the image. With k = 1 only the image's bottom row shows, on
  // screen row 1; each step moves it down one row until k equals the row count and the whole image
  // is in place.
  std::vector<uint8_t> rows(image.end() - k * kit::kScreenCols * 2, image.end());
  app.screen.RestoreRect(top, rows);
}

void ApplyKeyboardOption(App& app, const std::vector<std::string>& args) {
  if (args.empty()) return;
  // /K is matched anywhere in the first argument and in any case, so /k works too. Later arguments
  // are ignored.
  if (text::Upper(args[0]).find("/K") != std::string::npos) app.keyboard.SetRepeat(30, 250);
}

}  // namespace

void StartUp(App& app, const std::vector<std::string>& args, SavedDosScreen& dos) {
  CursorOff(app);
  ApplyKeyboardOption(app, args);
  // The screen is taken before anything is drawn, so ShutDown can slide the user's own screen
  // back.
  dos.image = app.screen.SaveAll();
  dos.col = app.screen.CursorCol();
  dos.row = app.screen.CursorRow();
  SetColourScheme(app);
  app.scr.messageRow = 25;
  app.scr.messageTicks = 72;
  app.scr.screenStack.clear();

  std::string infPath = kit::dos::FindDataFile("QUOREL.INF");
  // A missing file, a failed open and a short title read all report the same code, [101].
  if (infPath.empty()) FatalError(app, "[101]");
  kit::dos::File inf;
  std::vector<uint8_t> title(kScreenImageSize);
  size_t got = 0;
  if (inf.OpenPath(infPath, kit::dos::File::Mode::kRead) != kit::dos::kOk ||
      inf.Read(title.data(), title.size(), &got) != kit::dos::kOk || got != title.size())
    FatalError(app, "[101]");
  for (int k = 1; k <= kit::kScreenRows; ++k) {
    SlideStep(app, title, k);
    kit::WaitTicks(app.host, 2);
  }
  WriteAt(app, 2, 12, app.versionText, 0, 0);
  app.versionText += "    ";
  // The splash timer starts once the title is up, so the loading below counts toward its six
  // seconds.
  int32_t splashStart = SecondsSinceMidnight(app);

  app.screenImages.clear();
  for (int i = 1; i <= 10; ++i) {
    ScreenImage img(kScreenImageSize);
    if (inf.Read(img.data(), img.size(), &got) != kit::dos::kOk || got != img.size())
      FatalError(app, "[103." + std::to_string(i) + "." + text::ZeroPad(int16_t(i), 2) + "]");
    app.screenImages.push_back(std::move(img));
  }
  if (inf.Close() != kit::dos::kOk) FatalError(app, "[104]");

  QuietTone(app);
  LoadSetup(app);
  LoadPhonebookAtStartUp(app);
  OpenHelp(app);
  std::srand(unsigned(SecondsSinceMidnight(app)));
  // Whatever the loading steps left in setupDirty is cleared, so only changes made from the menu
  // onward cause a save at shut-down.
  app.setupDirty = false;

  for (;;) {
    // The title stays until six seconds have passed since splashStart or a key is pressed,
    // whichever comes first.
    if (SecondsBetween(splashStart, SecondsSinceMidnight(app)) >= 6 || app.keyboard.KeyPressed()) break;
    app.host.Idle();
  }
  // The key that cut the splash short is discarded so it does not act on the menu.
  app.keyboard.Flush();
}

void ShutDown(App& app, const SavedDosScreen& dos) {
  app.host.BeginShutDown();
  kit::LogEvent("shut-down: port %s, set-up %s", app.modem.portReady ? "opened in this run" : "never opened",
                app.setupDirty ? "changed" : "unchanged");
  // What terminal mode still holds for the log when a signal ended it.
  FlushCapture(app);
  HangUpAtShutDown(app);
  // Only files that changed are written.
  if (app.setupDirty) SaveSetup(app);
  if (app.phonebook.dirty) SavePhonebook(app);
  CursorOff(app);
  // The same slide as the title, without the waits, brings back the screen saved at start-up.
  for (int k = 1; k <= kit::kScreenRows; ++k) SlideStep(app, dos.image, k);
  app.screen.SetCursorAbsolute(dos.col, dos.row);
  CursorOn(app);
}

void ConnectServices(App& app) {
  app.saveSetup = SaveSetup;
  app.showHelp = ShowHelp;
  app.sendFilePrompt = SendFilePrompt;
  app.receiveFilePrompt = ReceiveFilePrompt;
  // Registered with the kit so that a port set to the built-in modem opens through the modem
  // layer.
  kit::SetModemLineOpener(modem::OpenModemLine);
}

void RunQuorel(App& app, const std::vector<std::string>& args) {
  ConnectServices(app);
  SavedDosScreen dos;
  // started tells a ProgramEnd during StartUp apart from one during the menu.
  bool started = false;
  try {
    StartUp(app, args, dos);
    started = true;
    RunMainMenu(app);
  } catch (const kit::ProgramEnd& end) {
    // Before the menu nothing has been opened or changed that the shut-down would give back.
    if (end.cause == kit::ProgramEnd::Cause::kFatalError || end.cause == kit::ProgramEnd::Cause::kAbandoned ||
        !started)
      return;
  }
  // Reached when the menu quits, or after a ProgramEnd during the menu that is neither a fatal
  // error nor an abandonment. A second ProgramEnd here cuts the shut-down short.
  try {
    ShutDown(app, dos);
    kit::LogEvent("shut-down done");
  } catch (const kit::ProgramEnd&) {
    // Cut short: ports, printers and the terminal are given back as the kit goes, and a
    // changed set-up and phonebook are still kept (the files are written before any message
    // could wait).
    try {
      // The saves are tried again because ShutDown may have stopped before its own. A ProgramEnd
      // from these saves is swallowed so the log line still follows.
      if (app.setupDirty) SaveSetup(app);
      if (app.phonebook.dirty) SavePhonebook(app);
    } catch (const kit::ProgramEnd&) {
    }
    kit::LogEvent("shut-down cut short");
  }
}

}  // namespace quorel
