// A planted source for the check of the application's writable objects: one
// says why it stays global, the other does not.
namespace {

// Stays global: a count every trace shares.
int gReasoned = 0;

// The reason above is too far away to be this one's.
//
//
//
//
//
//
//
//
//
//
//
//
int gUnreasoned = 0;

}  // namespace

int PlantedTrace() {
  // Stays global: the calls so far.
  static int calls = 0;
  return ++calls + ++gReasoned + ++gUnreasoned;
}
