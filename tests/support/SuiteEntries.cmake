# Read by ctest when it starts: adds the entries of a gtest program. A start
# of a sanitized program that links the whole application costs seconds, so
# the program's suites are dealt in turn, in the order listed, into entries
# of about SUITE_SUITES_PER_ENTRY suites each, whose tests share one process
# (a suite that lands later simply joins the deal). A suite of SUITE_SPLIT
# runs one entry per test: its single process would take minutes. The
# program lists its tests once after each build; the list is kept beside
# this script's caller until the program changes.
#
# Each entry's cost is the sum of its suites' seconds in SUITE_COSTS (a
# suite not named there counts 1), so that ctest starts the longest entries
# first even in a fresh tree with no record of an earlier run.
#
# In: SUITE_PROGRAM (path), SUITE_TARGET (name), SUITE_LIST (the kept list),
# SUITE_ENVIRONMENT (VAR=value items), SUITE_TIMEOUT (seconds per entry),
# SUITE_SPLIT, SUITE_SUITES_PER_ENTRY, SUITE_CMAKE (cmake itself),
# SUITE_DISCOVERY_TIMEOUT, SUITE_COSTS (scripts/suite-costs writes it).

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

# "<suite or suite.test> <seconds>" lines become variables cost_<name>.
file(STRINGS "${SUITE_COSTS}" cost_lines REGEX "^[^#]")
foreach(line IN LISTS cost_lines)
    if(line MATCHES "^([^ ]+) ([0-9]+)$")
        set("cost_${CMAKE_MATCH_1}" ${CMAKE_MATCH_2})
    endif()
endforeach()

file(STRINGS "${SUITE_LIST}" lines)
set(entries "")
set(dealt "")
set(suite "")
foreach(line IN LISTS lines)
    # A comment follows a typed or parameterized name: "Name  # GetParam() = 3".
    string(REGEX REPLACE " +#.*$" "" line "${line}")
    if(line MATCHES "^([^ ].*)\\.$")
        set(suite "${CMAKE_MATCH_1}")
        # ctest reads this under old policies: no IN_LIST.
        list(FIND SUITE_SPLIT "${suite}" split)
        if(split EQUAL -1)
            list(APPEND dealt "${suite}")
        endif()
    elseif(line MATCHES "^  ([^ ]+)$" AND NOT split EQUAL -1)
        set(entry "${suite}.${CMAKE_MATCH_1}")
        list(APPEND entries "${entry}")
        add_test("${entry}" "${SUITE_PROGRAM}" "--gtest_filter=${entry}")
        set(cost 1)
        if(DEFINED "cost_${entry}")
            set(cost "${cost_${entry}}")
        endif()
        set_tests_properties("${entry}" PROPERTIES COST ${cost})
    endif()
endforeach()

list(LENGTH dealt suites)
if(suites GREATER 0)
    math(EXPR groups "(${suites} + ${SUITE_SUITES_PER_ENTRY} - 1) / ${SUITE_SUITES_PER_ENTRY}")
    math(EXPR last "${groups} - 1")
    foreach(group RANGE ${last})
        set(filter "")
        set(cost 0)
        set(index ${group})
        while(index LESS suites)
            list(GET dealt ${index} name)
            string(APPEND filter "${name}.*:")
            if(DEFINED "cost_${name}")
                math(EXPR cost "${cost} + ${cost_${name}}")
            else()
                math(EXPR cost "${cost} + 1")
            endif()
            math(EXPR index "${index} + ${groups}")
        endwhile()
        math(EXPR number "${group} + 1")
        # One entry name per group: "test_run.3of40".
        set(entry "${SUITE_TARGET}.${number}of${groups}")
        list(APPEND entries "${entry}")
        add_test("${entry}" "${SUITE_PROGRAM}" "--gtest_filter=${filter}")
        set_tests_properties("${entry}" PROPERTIES COST ${cost})
    endforeach()
endif()

if(entries)
    set_tests_properties(${entries} PROPERTIES
        ENVIRONMENT "${SUITE_ENVIRONMENT}"
        TIMEOUT ${SUITE_TIMEOUT}
        LABELS "${SUITE_TARGET}")
endif()
