# Everyday commands: `make run` builds Kelo and renders the demo, `make test` builds
# it and runs every test. Both install what is missing first (scripts/setup).
BUILD := build
CMAKE_CONFIGURE := cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

.PHONY: run test build setup clean

run: build
	bash scripts/demo $(BUILD)/bin/kelo-render $(BUILD)/demo
	bash scripts/demo-programs $(BUILD) $(BUILD)/demo
	bash plugin/install-bundles $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j 2

# Configures once; afterwards the build itself re-runs CMake when a list file changes.
build: setup
	@test -f $(BUILD)/build.ninja || $(CMAKE_CONFIGURE)
	cmake --build $(BUILD)

setup:
	bash scripts/setup

clean:
	rm -rf $(BUILD)
