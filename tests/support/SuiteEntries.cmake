# Read by ctest when it starts: adds one entry per test suite of a gtest
# program, so a suite's tests share one process instead of one start each.
# The program lists its tests once after each build; the list is kept beside
# this script's caller until the program changes.
#
# In: SUITE_PROGRAM (path), SUITE_TARGET (name), SUITE_LIST (the kept list),
# SUITE_ENVIRONMENT (VAR=value items), SUITE_TIMEOUT (seconds per entry),
# SUITE_SPLIT (suites that run one entry per test: their single process
# would take minutes), SUITE_CMAKE (cmake itself), SUITE_DISCOVERY_TIMEOUT.

if(NOT EXISTS "${SUITE_PROGRAM}")
    add_test("${SUITE_TARGET}_NOT_BUILT" "${SUITE_TARGET}_NOT_BUILT")
    return()
endif()

if(NOT EXISTS "${SUITE_LIST}" OR "${SUITE_PROGRAM}" IS_NEWER_THAN "${SUITE_LIST}")
    execute_process(
        COMMAND "${SUITE_CMAKE}" -E env ${SUITE_ENVIRONMENT} "${SUITE_PROGRAM}" --gtest_list_tests
        TIMEOUT ${SUITE_DISCOVERY_TIMEOUT}
        OUTPUT_VARIABLE listing
        ERROR_VARIABLE listing_errors
        RESULT_VARIABLE listed)
    if(NOT listed EQUAL 0)
        # An entry that fails with the reason, rather than no entries at all.
        add_test("${SUITE_TARGET}_LISTING_FAILED" "${SUITE_CMAKE}" -E echo
            "${SUITE_PROGRAM} --gtest_list_tests failed (${listed}): ${listing_errors}")
        set_tests_properties("${SUITE_TARGET}_LISTING_FAILED" PROPERTIES WILL_FAIL TRUE)
        return()
    endif()
    file(WRITE "${SUITE_LIST}" "${listing}")
endif()

file(STRINGS "${SUITE_LIST}" lines)
set(entries "")
set(suite "")
foreach(line IN LISTS lines)
    # A comment follows a typed or parameterized name: "Name  # GetParam() = 3".
    string(REGEX REPLACE " +#.*$" "" line "${line}")
    if(line MATCHES "^([^ ].*)\\.$")
        set(suite "${CMAKE_MATCH_1}")
        # ctest reads this under old policies: no IN_LIST.
        list(FIND SUITE_SPLIT "${suite}" split)
        if(split EQUAL -1)
            list(APPEND entries "${suite}")
            add_test("${suite}" "${SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
        endif()
    elseif(line MATCHES "^  ([^ ]+)$" AND NOT split EQUAL -1)
        set(entry "${suite}.${CMAKE_MATCH_1}")
        list(APPEND entries "${entry}")
        add_test("${entry}" "${SUITE_PROGRAM}" "--gtest_filter=${entry}")
    endif()
endforeach()

if(entries)
    set_tests_properties(${entries} PROPERTIES
        ENVIRONMENT "${SUITE_ENVIRONMENT}"
        TIMEOUT ${SUITE_TIMEOUT}
        LABELS "${SUITE_TARGET}")
endif()
