# What each test of mysql_tests needs, as CTest labels: "unit" (nothing but
# loopback fakes and Go, which it starts itself), "e2e" (the built binary,
# or the one TABULON_TEST_BINARY names) and "server" (the sandbox server of
# scripts/mariadb-sandbox.sh); a test that needs both is labelled
# "e2e+server", which `ctest -L e2e` and `ctest -L server` both select, since
# -L takes a regular expression. A test named nowhere below needs the server
# and not the binary. scripts/test.sh runs everything without "server"
# before it starts the sandbox, so a test listed here as needing no server
# that does need one fails there.
#
# Entries are GoogleTest filter patterns: Suite.* for a whole suite.

# Neither the server nor the binary.
set(TABULON_UNIT_TESTS
  ConnectionFakeTest.*
  DescribeTableTest.OnlyMariaDbFromTenTwoSevenQuotesItsDefaults
  GoCompileTest.*
  ManualTest.DescribesEveryConfigurationKeyTheDecoderKnows
  ManualTest.DescribesEveryConnectionParameterTheParserKnows
  Mysql8DefaultsFakeTest.*
)

# The binary, without the server.
set(TABULON_E2E_TESTS
  CommandLineTest.AConfigurationErrorSaysWhere
  CommandLineTest.AWrongCommandLineExitsWithStatusTwoAndRunsNothing
  CommandLineTest.HelpAndVersionNeitherConnectNorWrite
  CommandLineTest.TheManualPageListsTheOptionsThatHelpLists
  FaultDiskTest.ATabulonJsonThatIsNoRegularFileIsUnreadableInBothModes
  FaultSecretsTest.BadLinksOfEveryKindNeverShowThePassword
  FaultSecretsTest.MistypedLinksNeverShowAPartOfThePassword
  FaultSecretsTest.ValuesThatAreNoConnectionStringsNeverShow
  ManualTest.DescribesExactlyTheOptionsOfHelp
  RunLoopTest.ConfigurationFailuresStopWithStatusTwo
  RunLoopTest.EmptyDocumentsRunNothing
  RunLoopTest.TheEmptyLinkTriesTheDefaultAddressWithoutADatabase
)

# The binary and the server (but for the tests of TABULON_E2E_TESTS).
set(TABULON_E2E_SERVER_TESTS
  CheckModeTest.*
  CommandLineTest.*
  ConnectionSessionTest.NothingComesFromTheEnvironment
  FaultDiskTest.*
  FaultSecretsTest.*
  FaultServerTest.*
  FileNamesTest.*
  GeneratedSchemaTest.*
  IdiomaticRoundTripTest.*
  JobsTest.*
  PipelineTest.*
  RelationsTest.*
  RunLoopTest.*
)

# Tests that change a server-wide setting run alone, so that no other test
# sees the changed value.
set(TABULON_SERIAL_SERVER_TESTS ServerWideSettingTest.*)

function(tabulon_discover_labelled_tests target)
  list(JOIN TABULON_UNIT_TESTS ":" unit)
  list(JOIN TABULON_E2E_TESTS ":" e2e)
  list(JOIN TABULON_E2E_SERVER_TESTS ":" e2e_server)
  list(JOIN TABULON_SERIAL_SERVER_TESTS ":" serial)
  gtest_discover_tests(${target} TEST_FILTER "${unit}"
                       PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${target} TEST_FILTER "${e2e}"
                       PROPERTIES LABELS e2e DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${target} TEST_FILTER "${e2e_server}-${e2e}"
                       PROPERTIES LABELS e2e+server DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${target} TEST_FILTER "${serial}"
                       PROPERTIES LABELS server RUN_SERIAL TRUE DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${target} TEST_FILTER "*-${unit}:${e2e}:${e2e_server}:${serial}"
                       PROPERTIES LABELS server DISCOVERY_TIMEOUT 60)
endfunction()
