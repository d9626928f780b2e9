#!/usr/bin/env bash
# The order check (scripts/check_order.sh) on a small tree of four folders
# (one naming what it uses, one a side folder), the highest in two rooms, and
# a program's top folder above them: the clean tree passes, and each kind of fault fails
# it with a line naming the file and the include.
#   bash tests/check_order_test.sh scripts/check_order.sh
set -euo pipefail
check=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/check_cases.sh"

make_tree() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree" && cd "$scratch/tree"
  mkdir -p cmake low mid side high/first high/second tests/high/first tests/high/support top
  cat > cmake/TarvoLibraries.cmake <<'EOF'
set(TARVO_FOLDERS low mid side
                  high)
set(TARVO_USES_side low)
set(TARVO_SIDE_FOLDERS side)
set(TARVO_ROOMS_high first second)  # in their order
set(TARVO_TOP_FOLDERS top)
set(TARVO_USES_top low side)
EOF
  printf '#include "side/Side.h"\n#include "low/Low.h"\n' > top/main.cpp
  echo '#pragma once' > mid/Mid.h
  printf '#include "low/Low.h"\n' > side/Side.cpp
  printf '#include "side/Side.h"\n' > tests/high/first/Drive_test.cpp
  echo '#pragma once' > low/Low.h
  printf '#include "low/Low.h"\n#include <vector>\n' > high/first/First.h
  printf '#include "high/first/First.h"\n#include "Beside.h"\n' > high/second/Second.cpp
  echo '#pragma once' > high/second/Beside.h
  printf '#include "high/first/First.h"\n' > tests/high/support/Fixture.h
  printf '#include "high/support/Fixture.h"\n#include "support/TestEnv.h"\n' > tests/high/first/First_test.cpp
  printf '// #include "high/second/Beside.h" is not an include\n' > low/Low.cpp
}

make_tree
expect "clean tree" pass

make_tree
printf '#include "high/first/First.h"\n' >> low/Low.h
expect "higher folder" "low/Low.h: includes high/first/First.h, and high/ comes after low/"

make_tree
printf '#  include <high/second/Beside.h>\n' >> high/first/First.h
expect "higher room, angle form" "high/first/First.h: includes high/second/Beside.h, and high/second/ comes after high/first/"

make_tree
echo '#pragma once' > high/Loose.h
expect "file outside the rooms" "high/Loose.h: not in one of the rooms of high/"

make_tree
printf '#include "high/Second.h"\n' >> high/second/Second.cpp
expect "include of a path outside the rooms" "high/second/Second.cpp: includes high/Second.h, which is in none of the rooms of high/"

make_tree
printf '#include "high/second/Beside.h"\n' >> tests/high/first/First_test.cpp
expect "test above its room" "tests/high/first/First_test.cpp: includes high/second/Beside.h, and high/second/ comes after high/first/"

make_tree
mkdir -p high/support && echo '#pragma once' > high/support/NotATest.h
expect "support outside the tests" "high/support/NotATest.h: not in one of the rooms of high/"

make_tree
printf '#include "low/Low.h"\n' > tests/high/Loose_test.cpp
expect "test outside the rooms" "tests/high/Loose_test.cpp: not in one of the rooms of high/"

make_tree
printf '#include "mid/Mid.h"\n' >> side/Side.cpp
expect "folder it does not use" "side/Side.cpp: includes mid/Mid.h, and side/ does not use mid/ (TARVO_USES_side)"

make_tree
printf '#include "side/Side.h"\n' >> high/second/Second.cpp
expect "side folder from the program" "high/second/Second.cpp: includes side/Side.h, and side/ is linked only by the folders that name it"

make_tree
printf '#include "mid/Mid.h"\n' >> top/main.cpp
expect "top folder, folder it does not use" "top/main.cpp: includes mid/Mid.h, and top/ does not use mid/ (TARVO_USES_top)"

make_tree
printf '#include "top/Top.h"\n' >> high/first/First.h
expect "top folder from a library folder" "high/first/First.h: includes top/Top.h, and top/ comes after high/"

make_tree
printf '#include "../../high/second/Beside.h"\n' >> high/first/First.h
expect "higher room by a relative path" "high/first/First.h: includes high/second/Beside.h, and high/second/ comes after high/first/"

make_tree
printf '#include "../high/first/First.h"\n' >> mid/Mid.h
expect "higher folder by a relative path" "mid/Mid.h: includes high/first/First.h, and high/ comes after mid/"

make_tree
printf '#include "./Beside.h"\n#include "../first/First.h"\n' >> high/second/Second.cpp
printf '#include "../../../low/Low.h"\n' >> tests/high/first/First_test.cpp
expect "relative paths in the order" pass

make_tree
printf '#include "../../../outside.h"\n' >> high/first/First.h
expect "relative path out of the repository" "high/first/First.h: includes ../../../outside.h, which leaves the repository"

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) of the order check failed"
  exit 1
fi
echo "the order check passed all its cases"
