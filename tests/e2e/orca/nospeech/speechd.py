# Found before the real speechd module: Orca then runs with speech off, and
# still logs each utterance. Speech-dispatcher hangs where no sound device
# answers, and the tests need none.
raise ImportError("speech-dispatcher is kept from this test's Orca")
