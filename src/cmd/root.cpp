#include "cmd/root.hpp"

namespace zelvo::cmd {

int Execute(int, char**) { return 0; }

}  // namespace zelvo::cmd
