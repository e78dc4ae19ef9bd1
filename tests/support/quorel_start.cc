#include "support/quorel_start.hh"

namespace testing_support {

void WriteSetupFile(const ScratchDir& dir, const std::function<void(quorel::CommSetup&)>& change) {
  quorel::CommSetup s;
  quorel::SetDefaults(s);
  if (change) change(s);
  auto rec = quorel::EncodeSetup(s);
  dir.Write("QUOREL.DAT", std::string(rec.begin(), rec.end()));
}

bool StartAtMainMenu(PtyScreen& p, const ScratchDir& dir, const std::vector<std::string>& env,
                     std::vector<std::string> argv) {
  if (!dir.Exists("QUOREL.DAT")) WriteSetupFile(dir);
  if (!dir.Exists("QUOREL.PHN")) dir.Write("QUOREL.PHN", "");  // an empty phonebook: no missing-file message
  if (argv.empty()) argv = {BuildDir() + "/quorel"};
  std::vector<std::string> all = {"QUOREL_HOME=" + ShareDir(), "QUOREL_LOCK_DIR=" + dir.path()};
  all.insert(all.end(), env.begin(), env.end());
  if (!p.Start(argv, all, dir.path())) return false;
  // A key typed during the slide-in waits and ends the title as soon as it is drawn. A
  // start-up message may empty the keyboard first; then the next key does it (a blank does
  // nothing at the menu).
  if (!p.WaitForText("C o m m u n i c a t i o n s", 10000)) return false;
  for (int i = 0; i < 8; ++i) {
    p.SendKeys(" ");
    if (p.WaitForText("PHONEBOOK : Add", 1500)) return true;
  }
  return false;
}

}  // namespace testing_support
