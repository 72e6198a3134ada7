// quillory-cli: the journal file's command line (see CliMain.cpp).
#include <iostream>

#include "tools/quillory-cli/CliOptions.h"

int main(int argc, char** argv) {
  return qcli::CliMain(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
