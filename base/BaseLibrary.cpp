// Placeholder translation unit so that the library always has a source.
namespace base {}
