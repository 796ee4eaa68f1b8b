#include "builder/Bundle.h"

namespace Builder {

// The project and level streams wait for their writers.
void WriteLevels(SampleGame const&, std::string const&) {}
void WriteProject(SampleGame const&, std::string const&) {}

} // namespace Builder
