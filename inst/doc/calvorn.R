## ----setup, include = FALSE---------------------------------------------------
knitr::opts_chunk$set(collapse = TRUE, comment = "#>")
have_psychotools <- requireNamespace("psychotools", quietly = TRUE)

## -----------------------------------------------------------------------------
library(calvorn)

## ----data---------------------------------------------------------------------
if (have_psychotools) {
  data("VerbalAggression", package = "psychotools")
  resp <- VerbalAggression$resp2
} else {
  set.seed(1)
  difficulty <- seq(-2, 2, length.out = 24)
  ability <- rnorm(316)
  resp <- 1 * (outer(ability, difficulty, "-") > rlogis(316 * 24))
}
# persons who answered every item or none tell nothing about the items
resp <- resp[rowSums(resp) > 0 & rowSums(resp) < ncol(resp), ]
dim(resp)

## ----likelihood---------------------------------------------------------------
scores <- rowSums(resp)
item_totals <- colSums(resp)
score_counts <- tabulate(scores, nbins = ncol(resp))

negative_loglik <- function(beta_rest) {
  beta <- c(0, beta_rest)
  gamma <- select_sum(exp(-beta), 0:ncol(resp))  # gamma[r + 1] is order r
  sum(item_totals * beta) + sum(score_counts * log(gamma[-1]))
}

fit <- optim(rep(0, ncol(resp) - 1), negative_loglik, method = "BFGS",
             control = list(reltol = 1e-12, maxit = 500))
fit$convergence
beta_hat <- setNames(c(0, fit$par), colnames(resp))
round(head(beta_hat), 4)

## ----compare, eval = have_psychotools-----------------------------------------
reference <- psychotools::raschmodel(resp)
max(abs(beta_hat[-1] - coef(reference)))

## ----products-----------------------------------------------------------------
x <- c(1e308, 10, 0.1)
prod(x)   # 1e308 on most x86-64 builds, Inf where long double is double
mumul(x)  # Inf everywhere: 1e308 * 10 overflows before * 0.1
mumul(1:20)

## ----person-------------------------------------------------------------------
p <- plogis(0.5 - beta_hat)
mumul(ifelse(resp[1, ] == 1, p, 1 - p))

## ----names--------------------------------------------------------------------
par_names <- paste0("beta", c(2, 10, 3))
scan_varname(par_names)
res <- scan_varname(c("beta1", "beta2", "gamma3"))
res
if (anyNA(res$numbers)) message("name ", res$failed_at, " does not fit: ", res$stem)

## ----index--------------------------------------------------------------------
idx <- scan_varname(paste0("beta", c(5, 1, 12)))$numbers
beta_hat[idx]

