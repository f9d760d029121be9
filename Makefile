# The two commands that matter (both install what is missing on a Debian 12 machine, as root):
#   make run    build and start Negora under Wine on the sample photo
#   make test   build both Windows targets and the native sanitizer build, run every test
#   make dist   build the release packages into build/dist (the journey test installs the 64-bit one)
.PHONY: all build run test dist bench clean

all: build

build:
	bash scripts/build.sh

run:
	bash scripts/build.sh x86_64
	bash scripts/run-negora.sh $(PHOTO)

test:
	bash scripts/build.sh x86_64 i686 native
	bash scripts/dist.sh
	bash scripts/run-tests.sh

dist:
	bash scripts/build.sh x86_64 i686
	bash scripts/dist.sh

bench:
	bash scripts/build.sh bench
	bash scripts/run-bench.sh

clean:
	rm -rf build
