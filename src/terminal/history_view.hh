// Paging back through the history in terminal mode. The view is drawn into the area from
// the history and the live rows; the live area, its cursor and colours are kept aside
// meanwhile, and received data goes to them, so the live screen is right when it returns.
#pragma once

#include "app/app.hh"
#include "terminal/terminal_keys.hh"

namespace quorel {

bool ViewingHistory(const App& app);

// PgUp a page back, PgDn a page forward (past the newest page: live), Home the oldest page.
// True when k was one of them; any other key first brings the live screen back and is left
// for the caller to handle as usual.
bool HistoryKey(App& app, const SessionKey& k);

// Shows the live screen again; nothing when it shows already.
void ReturnToLive(App& app);

// Around received data: while the view is back, the live area takes the writes between Begin
// and the end of the scope, then the view is drawn again (where new rows left it).
class LiveWrites {
 public:
  explicit LiveWrites(App& app) : app_(app) {}
  ~LiveWrites();
  LiveWrites(const LiveWrites&) = delete;
  LiveWrites& operator=(const LiveWrites&) = delete;
  void Begin();

 private:
  App& app_;
  bool begun_ = false;
};

}  // namespace quorel
