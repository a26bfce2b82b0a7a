library(testthat)
library(calvorn)

test_check("calvorn")
