# The two commands of the README:
#   make run   builds vestrik and starts the lock on a demo installation
#   make test  builds both targets and runs every test
# As root, each target first installs the Debian packages it needs
# (tools/install-deps.sh names them): make run only what the two host
# programs need, make test everything.
#
# Further targets:
#   make programs            the host programs alone (vestrik, vestrik-setup, vestrik-install)
#   make host / make dos     every host / DOS program, the tests included
#   make dist                the DOS release: the FreeDOS package dist/VESTRIK.ZIP
#                            and the same as dist/vestrik-<version>-dos.zip
#   make floppy              a FreeDOS demo floppy, build/vestrik-demo-1440k.img
#                            (VESTRIK_FREEDOS_IMAGE=... names your FreeDOS floppy)
#   make run-dos             boots the demo floppy in QEMU (made anew only when
#                            the release changed)
#   make install             vestrik, vestrik-setup, their manual pages (German
#                            and English) and the licence, in GNU's directories:
#                            prefix=/usr/local (or PREFIX=), bindir, mandir,
#                            docdir, DESTDIR= for staging
#   make install-strip       the same with the programs stripped
#   make uninstall           removes what make install installed (the same variables)

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
HOST_BUILD = build/host
DOS_BUILD = build/dos
# GNU's installation directories, each settable on the command line;
# PREFIX is another name for prefix.
PREFIX ?= /usr/local
prefix = $(PREFIX)
exec_prefix = $(prefix)
bindir = $(exec_prefix)/bin
datarootdir = $(prefix)/share
mandir = $(datarootdir)/man
docdir = $(datarootdir)/doc/vestrik
DESTDIR ?=
INSTALL_DIRECTORIES = prefix="$(prefix)" bindir="$(bindir)" mandir="$(mandir)" docdir="$(docdir)" DESTDIR="$(DESTDIR)"
FLOPPY = build/vestrik-demo-1440k.img
MAKEFLAGS += --no-print-directory
export VESTRIK_FREEDOS_IMAGE

.PHONY: all host dos programs run test deps dist floppy run-dos install install-strip uninstall clean

all: host dos

deps:
	@sh tools/install-deps.sh test

# The host programs alone: what the demo, the floppy and make install need.
programs:
	@sh tools/install-deps.sh run
	cmake -S . -B $(HOST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTRIK_TESTS=OFF
	cmake --build $(HOST_BUILD) -j $(JOBS) --target vestrik vestrik-setup vestrik-install

host: deps
	cmake -S . -B $(HOST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTRIK_TESTS=ON -DVESTRIK_DOS_DIR=$(CURDIR)/$(DOS_BUILD)
	cmake --build $(HOST_BUILD) -j $(JOBS)

dos:
	@sh tools/install-deps.sh dos
	cmake -S . -B $(DOS_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/dos-toolchain.cmake
	cmake --build $(DOS_BUILD) -j $(JOBS)

run: programs
	@sh tools/demo.sh

# Quiet when it passes: one line for each build, one for each test and the
# summary; the builds' output lands in build/*.log (make test V=1 shows it all).
test: deps
	@sh tools/quietly.sh "Building the host programs and tests" build/host.log $(MAKE) host
	@sh tools/quietly.sh "Building the DOS programs" build/dos.log $(MAKE) dos
	@sh tools/run-tests.sh $(HOST_BUILD) $(JOBS)

# The release for DOS users: dist/VESTRIK.ZIP (a FreeDOS package, with the
# licence and the sources), the same as dist/vestrik-<version>-dos.zip, and
# the programs and texts in dist/VESTRIK/.
dist: dos
	@python3 tools/dist.py --dos-dir $(DOS_BUILD) --out dist

floppy: dist programs
	@sh tools/install-deps.sh floppy
	@python3 tools/floppy.py --dos-dir $(DOS_BUILD) --host-bin $(HOST_BUILD)/bin --dist dist/VESTRIK --out $(FLOPPY)

# The demo floppy kept while the release it was made from is unchanged
# (make floppy always makes a new one); the builds say nothing unless they fail.
run-dos:
	@mkdir -p build
	@$(MAKE) dist programs > build/run-dos.log 2>&1 || { cat build/run-dos.log; exit 1; }
	@sh tools/install-deps.sh floppy
	@python3 tools/floppy.py --keep --dos-dir $(DOS_BUILD) --host-bin $(HOST_BUILD)/bin --dist dist/VESTRIK --out $(FLOPPY)
	@python3 tools/floppy.py --boot --out $(FLOPPY)

install: programs
	@$(INSTALL_DIRECTORIES) sh tools/install.sh $(HOST_BUILD)/bin

install-strip: programs
	@$(INSTALL_DIRECTORIES) sh tools/install.sh --strip $(HOST_BUILD)/bin

uninstall:
	@$(INSTALL_DIRECTORIES) sh tools/install.sh --uninstall

clean:
	rm -rf build dist
