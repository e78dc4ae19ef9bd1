/*
 * Filters telnet on a modem connection. TelnetReceive walks the incoming bytes one at a time, and
 * TelnetState keeps its place, so a command split across two reads carries on from where it
 * stopped. Data bytes go to the terminal. Option verbs go to Negotiate, which answers through Say
 * into a reply buffer with a size cap. TelnetEscape works the other way and doubles each FF going
 * out.
 */
#include "modem/modem_telnet.hh"

namespace modem {

namespace {

using namespace telnet;

bool WeMay(uint8_t opt) { return opt == kBinary || opt == kSuppressGoAhead; }
bool TheyMay(uint8_t opt) { return opt == kBinary || opt == kSuppressGoAhead || opt == kEcho; }

// Where answers go, and how much it may hold.
struct Reply {
  std::string* text;
  size_t limit;
};

void Say(Reply reply, uint8_t verb, uint8_t opt) {
  // A three-byte answer that does not fit is dropped whole, never cut short, so the far end never
  // receives half a command.
  if (reply.text->size() + 3 > reply.limit) return;  // dropped: the far end is not reading
  reply.text->append({char(kIac), char(verb), char(opt)});
}

// Answers only requests that change something, so two ends never loop.
void Negotiate(TelnetState& s, uint8_t verb, uint8_t opt, Reply reply) {
  switch (verb) {
    // A request for a state already in force gets no answer. Without this, two ends that agree
    // would keep confirming each other forever.
    case kDo:
      if (!WeMay(opt)) Say(reply, kWont, opt);
      else if (!s.us[opt]) s.us[opt] = true, Say(reply, kWill, opt);
      break;
    case kDont:
      if (s.us[opt]) s.us[opt] = false, Say(reply, kWont, opt);
      break;
    case kWill:
      if (!TheyMay(opt)) Say(reply, kDont, opt);
      else if (!s.them[opt]) s.them[opt] = true, Say(reply, kDo, opt);
      break;
    case kWont:
      if (s.them[opt]) s.them[opt] = false, Say(reply, kDont, opt);
      break;
  }
}

}  // namespace

void TelnetReceive(TelnetState& s, const uint8_t* in, size_t n, std::string* data, std::string* reply,
                   size_t replyLimit) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = in[i];
    switch (s.step) {
      // After a data CR, a NUL from a far end not in binary mode is the padding of CR NUL and is
      // swallowed. Any other byte falls through and is handled as ordinary data.
      case TelnetState::kCr:
        s.step = TelnetState::kData;
        if (c == 0 && !s.them[kBinary]) break;
        [[fallthrough]];
      case TelnetState::kData:
        if (c == kIac) {
          s.step = TelnetState::kIac;
        } else {
          data->push_back(char(c));
          // Only a CR taken as data arms the NUL check.
          if (c == '\r') s.step = TelnetState::kCr;
        }
        break;
      case TelnetState::kIac:
        if (c == kIac) {
          data->push_back(char(c));
          s.step = TelnetState::kData;
        } else if (c >= kWill && c <= kDont) {
          s.verb = c;
          s.step = TelnetState::kOption;
        } else if (c == kSb) {
          s.step = TelnetState::kSub;
        } else {
          s.step = TelnetState::kData;  // NOP, GA, AYT and the like
        }
        break;
      case TelnetState::kOption:
        Negotiate(s, s.verb, c, Reply{reply, replyLimit});
        s.step = TelnetState::kData;
        break;
      case TelnetState::kSub:
        if (c == kIac) s.step = TelnetState::kSubIac;
        break;
      case TelnetState::kSubIac:
        // Subnegotiation content is thrown away. An IAC followed by anything but SE, including a
        // second IAC, stays inside the subnegotiation.
        s.step = c == kSe ? TelnetState::kData : TelnetState::kSub;
        break;
    }
  }
}

void TelnetEscape(const uint8_t* in, size_t n, std::string* out) {
  for (size_t i = 0; i < n; ++i) {
    out->push_back(char(in[i]));
    if (in[i] == kIac) out->push_back(char(kIac));
  }
}

}  // namespace modem
