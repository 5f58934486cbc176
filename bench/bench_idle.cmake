# Runs the assembled program and, as its floor, a bare Qt window.
add_executable(bench_bare_window bare_window.cpp)
target_link_libraries(bench_bare_window PRIVATE Qt6::Widgets)
target_compile_definitions(bench_idle PRIVATE
  QUINDRAL_APP_DIR="${QUINDRAL_APP_DIR}"
  BARE_WINDOW="$<TARGET_FILE:bench_bare_window>")
add_dependencies(bench_idle bench_bare_window quindral language_files tunings_file)
