/*
 * Holds the help text of the global options screen. There is one OptionsHelp per menu line:
 * fifteen lines for the help box plus the instruction texts for rows 20 and 21. GlobalOptionsHelp
 * looks an entry up by menu line.
 */
#include "options/global_options.hh"

namespace quorel {

namespace {

// Blanks out row 21 for the entries that have only a row-20 instruction.
constexpr const char* kBlanks37 = "                                     ";

// Entry i-1 belongs to menu line i, and the last entry is the exit line. Each entry lists all
// fifteen box lines, with empty strings where the box is blank, because ShowHelp copies exactly
// fifteen pointers.
const OptionsHelp kHelp[6] = {
    {{"\"Printer Port\"  selects which printer", "Quorel  uses to output serial data if",
      "the  printer  has been  \"Toggled\"  ON", "with  the Alt-P selection in Terminal", "mode.", "",
      "PRINTER PORT SELECTIONS :", "           LPT1", "           LPT2", "           LPT3", "", "",
      "To Change : Press the Space Bar.", "", ""},
     " To Change: Press \"Space Bar\".       ", kBlanks37},
    {{"\"Auto Disconnect\"  forces  Quorel  to", "automatically \"Hang-up\" the telephone",
      "line when the program  quits. A \"YES\"", "setting  insures  that the modem will",
      "NOT  stay connected to another  modem", "when Quorel is not running.", "", "",
      " AUTO DISCONNECT SETTINGS :", "            YES", "            NO ", "", "", "",
      "To Change: Press the Space Bar."},
     " To Change:  Press the Space Bar     ", kBlanks37},
    {{"\"Screen Saver\" can extend the useful", "life of your computer monitor.  This",
      "option will clear the display  if no", "keys are pressed on the keyboard for",
      "the number of minutes selected here.", "When this occurs,  press any key and",
      "the screen will  return to its prior", "state.", "Set this value to  Zero to turn  off",
      "the \"Screen Saver\" option.", "", "    RANGE : 0 to 999 minutes", "",
      "Press \"+\" key to increase the value.", "Press \"-\" key to decrease the value."},
     " To Change: Press \"+\" to increase    ", "        or \"-\" to decrease the value."},
    {{"\"Local Area Code\" specifies the Area", "Code from which  Quorel  is dialing.",
      "If this is set,  and  a phone number", "that has this number as an Area Code",
      "prefix is CALLed  or DIALed from the", "\"Phonebook\", QUOREL  will  not  dial",
      "the Area Code.  To use this feature,", "enclose the area code in parentheses",
      "when  entering a  phone number  into", "the \"Phonebook\". ", "IF LOCAL AREA CODE IS SET TO \"000\",",
      "THE ENTIRE NUMBER IS ALWAYS DIALED. ", "", "To Change :  Press Enter, then type ",
      "the Area Code and Press Enter again."},
     " To Change: Press  \"Enter\".          ", kBlanks37},
    {{"\"Add Long Dist 1\"  instructs  QUOREL\"", "to  automatically add a \"1\" to a Long",
      "Distance  number  in  Phonebook  that", "is  DIALed  or  CALLed  that does not",
      "already start with a \"1\".", "", "This   feature  requires  a  non-zero",
      "entry  in  \"Local Area Code\".   Phone", "number entries in Phonebook must also",
      "have  an  area code entry  which  is", "is enclosed by parentheses.", "", "", "",
      "To Change: Press the Space Bar."},
     " To Change: Press \"Space Bar\".       ", kBlanks37},
    {{"Press the \"Enter\" key, \"Esc\" or \"X\" ", "to return to the Main Menu.         ", "", "", "", "", "", "",
      "", "", "", "", "", "", ""},
     " To EXIT  :  Press \"Enter\" key.      ", kBlanks37},
};

}  // namespace

// Any line outside 1..6 falls back to the exit line's help, so the index always stays inside the
// six entries.
const OptionsHelp& GlobalOptionsHelp(int line) { return kHelp[(line >= 1 && line <= 6) ? line - 1 : 5]; }

}  // namespace quorel
