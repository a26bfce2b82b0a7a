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

## ----many-data----------------------------------------------------------------
set.seed(3)
n_items <- 600
beta_true <- seq(-4, 4, length.out = n_items)
theta <- rnorm(3000, sd = 1.5)
resp_many <- 1 * (outer(theta, beta_true, "-") > rlogis(3000 * n_items))
resp_many <- resp_many[rowSums(resp_many) > 0 & rowSums(resp_many) < n_items, ]
dim(resp_many)

## ----many-overflow------------------------------------------------------------
gamma <- select_sum(exp(-beta_true), 0:n_items)
sum(is.infinite(gamma))

## ----many-log-----------------------------------------------------------------
log_gamma <- select_sum(exp(-beta_true), 0:n_items, log = TRUE)
range(log_gamma)

## ----many-fit-----------------------------------------------------------------
scores_many <- rowSums(resp_many)
totals_many <- colSums(resp_many)
counts_many <- tabulate(scores_many, nbins = n_items)

solved_given_score <- function(eps, log_gamma) {
  n <- length(eps)
  ratio <- exp(log_gamma[-(n + 1)] - log_gamma[-1])  # gamma[r - 1] / gamma[r]
  P <- matrix(1, n, n)
  p <- rep(1, n)
  for (r in n:2) {  # downwards from P(n) = 1
    p <- 1 - p / (eps * ratio[r])
    P[r - 1, ] <- p
  }
  p <- numeric(n)
  low <- rep(TRUE, n)
  for (r in 1:n) {  # upwards from P(0) = 0, while P stays at most 1/2
    p <- eps * ratio[r] * (1 - p)
    low <- low & p <= 0.5
    P[r, low] <- p[low]
  }
  P
}
negative_loglik_many <- function(beta_rest) {
  beta <- c(0, beta_rest)
  log_gamma <- select_sum(exp(-beta), 0:n_items, log = TRUE)
  sum(totals_many * beta) + sum(counts_many * log_gamma[-1])
}
gradient_many <- function(beta_rest) {
  beta <- c(0, beta_rest)
  eps <- exp(-beta)
  log_gamma <- select_sum(eps, 0:n_items, log = TRUE)
  (totals_many - colSums(counts_many * solved_given_score(eps, log_gamma)))[-1]
}
fit_many <- optim(rep(0, n_items - 1), negative_loglik_many, gradient_many,
                  method = "L-BFGS-B", control = list(factr = 1e3, maxit = 1000))
fit_many$convergence

## ----many-recovery------------------------------------------------------------
estimate <- c(0, fit_many$par)
error <- (estimate - mean(estimate)) - (beta_true - mean(beta_true))
c(rmse = sqrt(mean(error^2)), largest = max(abs(error)))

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

