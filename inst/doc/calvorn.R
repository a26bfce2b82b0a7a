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

negative_loglik_many <- function(beta_rest) {
  beta <- c(0, beta_rest)
  log_gamma <- select_sum(exp(-beta), 0:n_items, log = TRUE)
  sum(totals_many * beta) + sum(counts_many * log_gamma[-1])
}
gradient_many <- function(beta_rest) {
  beta <- c(0, beta_rest)
  eps <- exp(-beta)
  log_gamma <- select_sum(eps, 0:n_items, log = TRUE)
  log_without <- select_sum_without(eps, 0:(n_items - 1), log = TRUE)
  # P_i(r) for r = 1 .. n: row r of log_without is the order r - 1
  solved <- exp(t(t(log_without) - beta) - log_gamma[-1])
  (totals_many - colSums(counts_many * solved))[-1]
}
fit_many <- optim(rep(0, n_items - 1), negative_loglik_many, gradient_many,
                  method = "L-BFGS-B", control = list(factr = 1e3, maxit = 1000))
fit_many$convergence

## ----many-recovery------------------------------------------------------------
estimate <- c(0, fit_many$par)
error <- (estimate - mean(estimate)) - (beta_true - mean(beta_true))
c(rmse = sqrt(mean(error^2)), largest = max(abs(error)))

## ----pcm-data-----------------------------------------------------------------
if (have_psychotools) {
  resp_pc <- VerbalAggression$resp
} else {
  set.seed(2)
  ability <- rnorm(316)
  thresholds <- cbind(seq(-1, 1.5, length.out = 24), seq(0, 2.5, length.out = 24))
  resp_pc <- sapply(1:24, function(i) {
    weights <- cbind(1, exp(ability - thresholds[i, 1]),
                     exp(2 * ability - thresholds[i, 1] - thresholds[i, 2]))
    apply(weights, 1, function(w) sample(0:2, 1, prob = w))
  })
}
n_pc <- ncol(resp_pc)
top_pc <- 2 * n_pc
counts_pc <- tabulate(rowSums(resp_pc) + 1, nbins = top_pc + 1)  # persons by score 0 .. 48
chosen <- rbind(colSums(resp_pc == 1), colSums(resp_pc == 2))   # category 1 and 2, by item

# delta in item order (item 1's categories 1 and 2, item 2's, ...), the
# first fixed at 0
pc_terms <- function(delta) split(exp(-delta), rep(seq_len(n_pc), each = 2))
negative_loglik_pc <- function(delta_rest) {
  delta <- c(0, delta_rest)
  log_gamma <- select_sum(pc_terms(delta), 0:top_pc, log = TRUE)
  sum(chosen * delta) + sum(counts_pc * log_gamma)
}
gradient_pc <- function(delta_rest) {
  delta <- matrix(c(0, delta_rest), 2)
  x <- pc_terms(delta)
  log_gamma <- select_sum(x, 0:top_pc, log = TRUE)
  log_without <- select_sum_without(x, 0:(top_pc - 1), log = TRUE)
  expected <- matrix(0, 2, n_pc)
  for (j in 1:2) {
    r <- j:top_pc  # the scores at which category j can be chosen
    p <- exp(t(t(log_without[r - j + 1, ]) - delta[j, ]) - log_gamma[r + 1])
    expected[j, ] <- colSums(counts_pc[r + 1] * p)
  }
  (chosen - expected)[-1]
}
fit_pc <- optim(rep(0, 2 * n_pc - 1), negative_loglik_pc, gradient_pc, method = "BFGS",
                control = list(reltol = 1e-14, maxit = 1000))
fit_pc$convergence
delta_hat <- c(0, fit_pc$par)

## ----pcm-compare, eval = have_psychotools-------------------------------------
reference_pc <- psychotools::pcmodel(resp_pc, reltol = 1e-14)
round(head(cbind(calvorn = delta_hat[-1], psychotools = coef(reference_pc)), 6), 4)
max(abs(delta_hat[-1] - coef(reference_pc)))
c(calvorn = -fit_pc$value, psychotools = reference_pc$loglik)  # the same log-likelihood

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

