# The two commands of the README:
#   make run   builds vestrik and starts the lock on a demo installation
#   make test  builds both targets and runs every test
# As root, both first install the Debian packages they need.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all host dos run test deps dist clean

all: host dos

deps:
	@sh tools/install-deps.sh

host: deps
	cmake -S . -B build/host -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/host -j $(JOBS)

dos: deps
	cmake -S . -B build/dos -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/dos-toolchain.cmake
	cmake --build build/dos -j $(JOBS)

run: host
	@sh tools/demo.sh

test: host dos
	cd build/host && ctest --output-on-failure -j $(JOBS)

# The release for DOS users: dist/vestrik-<version>-dos.zip (a FreeDOS
# package) and the same files in dist/VESTRIK/.
dist: dos
	@python3 tools/dist.py --dos-dir build/dos --out dist

clean:
	rm -rf build dist
