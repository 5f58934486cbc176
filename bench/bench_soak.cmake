# Runs the assembled program, so the application folder must be complete.
target_compile_definitions(bench_soak PRIVATE QUINDRAL_APP_DIR="${QUINDRAL_APP_DIR}")
add_dependencies(bench_soak quindral language_files tunings_file)
