# The shared half of the tests of the source checks in scripts/ (sourced):
# a scratch folder, a failure count, and expect, which runs the check on the
# scratch tree.
#   check=PATH_OF_THE_CHECK; source tests/check_cases.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# Runs the check on "$scratch/tree"; want is "pass" or the text a failing run
# (status 1) prints.
expect() {
  local name=$1 want=$2 out status=0
  out=$(bash "$check" "$scratch/tree" 2>&1) || status=$?
  if [ "$want" = pass ]; then
    if [ "$status" -ne 0 ]; then echo "FAIL $name: the check failed:"; echo "$out"; failures=$((failures + 1)); fi
  elif [ "$status" -ne 1 ] || ! grep -qF -- "$want" <<<"$out"; then
    echo "FAIL $name: wanted status 1 and \"$want\", got status $status:"; echo "$out"; failures=$((failures + 1))
  fi
}
