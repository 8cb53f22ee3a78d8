# The manual's tests render the pages with mandoc and read the command-file
# keywords from the linker's own table.
target_link_libraries(test_manual PRIVATE qorlancore)
find_program(QOR_MANDOC mandoc)
if(NOT QOR_MANDOC)
  set(QOR_MANDOC mandoc)  # the tests then fail, naming the missing program
endif()
target_compile_definitions(test_manual PRIVATE MANDOC_PATH="${QOR_MANDOC}")
