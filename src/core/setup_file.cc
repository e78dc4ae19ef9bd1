#include "core/setup_file.hh"

#include <cstdlib>

#include "kit/log/log.hh"
#include "screen/helpers.hh"

namespace quorel {

namespace {

constexpr const char* kSetupFile = "QUOREL.DAT";

// The master password is inside: only the owner may read the file.
constexpr unsigned kSetupFileMode = 0600;

}  // namespace

void SaveSetup(App& app) {
  auto bytes = EncodeSetup(app.setup);
  int stage = 1;
  int rc = kit::dos::kAccessDenied;
  // A file that could not be read may hold another set-up and password: it is never replaced.
  if (!app.setupFileUnread)
    rc = kit::dos::WriteFileAtomic(kSetupFile, std::vector<uint8_t>(bytes.begin(), bytes.end()), kSetupFileMode,
                                   &stage);
  if (rc != kit::dos::kOk) {
    kit::LogEvent("setup: %s not saved (DOS error %d at step %d)", kSetupFile, rc, stage);
    const char* text = stage == 1   ? "ERROR: Cannot create communication set-up file."
                       : stage == 2 ? "ERROR: Cannot write communication set-up file."
                                    : "ERROR: Cannot close communication set-up file.";
    StatusMessage(app, text, 81, true);
    return;
  }
  app.setupDirty = false;
}

void AssignDefaults(App& app) {
  uint8_t reserved0 = app.setup.reserved0;
  uint16_t reservedWord = app.setup.reservedWord;
  SetDefaults(app.setup);
  app.setup.reserved0 = reserved0;
  app.setup.reservedWord = reservedWord;
  if (const char* pw = std::getenv("QUOREL_DEFAULT_PASSWORD"); pw) app.setup.masterPassword.Assign(pw);
  SaveSetup(app);
  app.setupDirty = false;
}

void LoadSetup(App& app) {
  kit::dos::RemoveStaleSaves(kSetupFile);
  if (!FileExists(kSetupFile)) {
    StatusMessage(app, "Communication Set-up File Missing!  Defaults values assigned. ", 18, true);
    AssignDefaults(app);
  } else {
    kit::dos::File f;
    uint8_t buf[kSetupRecordSize];
    size_t got = 0;
    int rc = f.Open(kSetupFile, kit::dos::File::Mode::kRead);
    if (rc == kit::dos::kOk) rc = f.Read(buf, sizeof buf, &got);
    if (rc != kit::dos::kOk) {
      // Unreadable is not missing: the defaults are used in memory, the file stays as it is.
      kit::LogEvent("setup: %s exists but cannot be read (DOS error %d); defaults used, the file is kept",
                    kSetupFile, rc);
      f.Close();
      app.setupFileUnread = true;
      AssignDefaults(app);
    } else if (got != sizeof buf) {
      f.Close();
      AssignDefaults(app);
    } else {
      app.setup = DecodeSetup(buf);
      if (f.Close() != kit::dos::kOk)
        StatusMessage(app, "WARNING: Cannot close communication set-up file !", 81, true);
    }
  }
  // Derived on every path, so a replaced file never leaves the line at zero speed.
  app.lineSettings = DeriveLineSettings(app.setup);
}

}  // namespace quorel
