"""The end-to-end harness: what the test scripts of tests/e2e share."""
