/*
 * Holds the version string, given external linkage so other files can read it.
 */
namespace quorel {
extern const char kVersion[] = "1.4";
}
