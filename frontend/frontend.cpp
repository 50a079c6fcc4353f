// The front end's screens are built on the game core; this unit keeps the library
// non-empty until they land.
namespace {
[[maybe_unused]] constexpr int kFrontendPlaceholder = 0;
}
