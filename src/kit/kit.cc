/*
 * Kit owns every service through the base class, and HeadlessKit fills them for tests. It sets up
 * a VirtualHost, a keyboard that the host feeds, recorded tones that read the virtual clock, and
 * the serial and printer kits. Type and Keys schedule key events on the virtual clock, and Row and
 * Text read characters back from the screen.
 */
#include "kit/kit.hh"

#include "kit/printer/printer.hh"
#include "kit/serial/serial.hh"
#include "kit/host/virtual_host.hh"

namespace kit {

Kit::Kit() = default;
Kit::~Kit() = default;

SerialKit& Kit::serial() { return *serial_; }
PrinterKit& Kit::printers() { return *printers_; }

HeadlessKit::HeadlessKit(ClockTime start) {
  auto vh = std::make_unique<VirtualHost>(start);
  // The raw pointer is taken before the move, because host_ is only a Host and SetKeyboard and
  // MillisPtr belong to VirtualHost.
  VirtualHost* raw = vh.get();
  host_ = std::move(vh);
  keyboard_ = std::make_unique<Keyboard>(*host_);
  raw->SetKeyboard(keyboard_.get());
  sound_ = std::make_unique<RecordedSound>(raw->MillisPtr());
  serial_ = MakeSerialKit(*host_);
  printers_ = MakePrinterKit();
}

// This holds because the constructor always puts a VirtualHost into host_.
VirtualHost& HeadlessKit::vhost() { return static_cast<VirtualHost&>(*host_); }
RecordedSound& HeadlessKit::tones() { return static_cast<RecordedSound&>(*sound_); }

void HeadlessKit::Type(const std::string& text, int64_t afterMs) {
  std::vector<KeyEvent> keys;
  // Each byte becomes a plain key, never an Alt or extended one; use Keys for those.
  for (unsigned char c : text) keys.push_back(Plain(c));
  Keys(keys, afterMs);
}

void HeadlessKit::Keys(const std::vector<KeyEvent>& keys, int64_t afterMs) {
  vhost().KeysAt(vhost().Millis() + afterMs, keys);
}

std::string HeadlessKit::Text(int col, int row, int len) const {
  std::string s;
  for (int i = 0; i < len; ++i) s.push_back(char(screen_.Get(col + i, row).ch));
  return s;
}

// Columns count from 1, so a row is columns 1..kScreenCols.
std::string HeadlessKit::Row(int row) const { return Text(1, row, kScreenCols); }

}  // namespace kit
