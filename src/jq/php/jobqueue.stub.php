<?php

/** @generate-class-entries */

namespace Orvane\JobQueue\Exception {
    /** A failure that has no class of its own. */
    class Other extends \RuntimeException {}

    /** A refused value or object; also a queue or job that does not exist, or exists already. */
    class InvalidArgument extends \InvalidArgumentException {}

    /** The call does not suit this job, or the daemon does not offer it. */
    class InvalidMethod extends \RuntimeException {}

    /** The object has no connection, or lacks what was asked of it. */
    class NotInitialized extends \RuntimeException {}

    /** The daemon could not be reached or did not answer in time. It may have carried the call out. */
    class NetworkError extends \RuntimeException {}

    /** A queue was not suspended or resumed within the time given. */
    class Timeout extends \RuntimeException {}

    /** The daemon failed, or its answer made no sense. */
    class ServerError extends \RuntimeException {}
}

namespace Orvane\JobQueue {
    /** The queues of one daemon. */
    final class JobQueue
    {
        /** Without an endpoint, the daemon is that of orvane.daemon_uri. Connects at the first call. */
        public function __construct(?string $endpoint = null) {}

        /** @return array<int, Queue> by queue id */
        public function getQueues(): array {}

        public function getDefaultQueue(): Queue {}

        public function getQueue(string $queueName): Queue {}

        public function hasQueue(string $queueName): bool {}

        public function addQueue(string $queueName, ?QueueDefinition $queueDefinition = null): Queue {}

        public function modifyQueue(Queue|string $queue, QueueDefinition $queueDefinition): Queue {}

        public function deleteQueue(Queue|string $queue): void {}
    }

    /** A queue as it was when it was fetched. */
    final class Queue
    {
        /** @var int */
        public const STATUS_RUNNING = 0;
        /** @var int */
        public const STATUS_SUSPENDED = 1;
        /** @var int */
        public const STATUS_DELETED = 2;

        public function getName(): string {}

        public function getId(): int {}

        public function getDefinition(): QueueDefinition {}

        /** 3 when it is not known. */
        public function getStatus(): int {}

        public function refresh(): void {}

        /** Waits up to $timeout seconds for the change. Without a wait, getStatus() shows it after refresh(). */
        public function suspend(int $timeout = 0): void {}

        /** Waits as suspend() does. */
        public function resume(int $timeout = 0): void {}

        public function scheduleJob(JobDefinition $job, ?Schedule $schedule = null, ?JobOptions $jobOptions = null): Job {}

        public function getJob(int $id): Job {}

        /** @return Job[]|null null when there are none */
        public function getJobs(): ?array {}

        /** @return Job[]|null null when there are none */
        public function getJobsByName(string $name): ?array {}

        public function cancelJob(Job|int $job): void {}
    }

    /** A queue's priority, and the options of the jobs on it that set none of their own. */
    final class QueueDefinition
    {
        /** @var int */
        public const PRIORITY_LOW = 0;
        /** @var int */
        public const PRIORITY_NORMAL = 1;
        /** @var int */
        public const PRIORITY_HIGH = 2;
        /** @var int */
        public const PRIORITY_URGENT = 3;

        public function __construct(?int $priority = null, ?JobOptions $defaultJobOptions = null) {}

        public function getPriority(): ?int {}

        public function setPriority(int $priority): QueueDefinition {}

        public function getDefaultJobOptions(): ?JobOptions {}

        public function setDefaultJobOptions(JobOptions $defaultJobOptions): QueueDefinition {}
    }

    /** A job as it was when it was fetched. A getter gives null for what the daemon did not tell. */
    final class Job
    {
        /** @var int */
        public const STATUS_CREATED = 0;
        /** @var int */
        public const STATUS_SCHEDULED = 1;
        /** @var int */
        public const STATUS_WAITING_ON_PARENT = 2;
        /** @var int */
        public const STATUS_RUNNING = 3;
        /** @var int */
        public const STATUS_SUSPENDED = 4;
        /** @var int */
        public const STATUS_TIMEOUT = 5;
        /** @var int */
        public const STATUS_FAILED_NO_WORKER = 6;
        /** @var int */
        public const STATUS_FAILED_WORKER_ERROR = 7;
        /** @var int */
        public const STATUS_REMOVED = 8;
        /** @var int */
        public const STATUS_COMPLETED = 9;
        /** @var int */
        public const STATUS_UNKNOWN = 10;

        public function getQueueName(): string {}

        public function getId(): int {}

        public function getJobDefinition(): ?JobDefinition {}

        public function getSchedule(): Schedule {}

        public function getJobOptions(): JobOptions {}

        public function getStatus(): ?int {}

        public function getRetryCount(): int {}

        public function getOutput(): ?string {}

        public function getCreationTime(): ?\DateTimeInterface {}

        public function getScheduledTime(): ?\DateTimeInterface {}

        public function getCompletionTime(): ?\DateTimeInterface {}

        public function refresh(): void {}
    }

    /** What a job does. Scripts cannot implement it. */
    interface JobDefinition
    {
        public function getName(): ?string;

        public function setName(?string $name = null): JobDefinition;
    }

    final class CLIJob implements JobDefinition
    {
        /** The command's words are quoted as for a POSIX shell. */
        public function __construct(string $command) {}

        public function getName(): ?string {}

        public function setName(?string $name = null): JobDefinition {}

        public function setEnv(string $name, string $value): CLIJob {}

        public function getCommand(): ?string {}

        public function getEnv(): array {}
    }

    final class HTTPJob implements JobDefinition
    {
        /** @var string */
        public const HTTP_METHOD_GET = "GET";
        /** @var string */
        public const HTTP_METHOD_POST = "POST";
        /** @var string */
        public const HTTP_METHOD_PUT = "PUT";
        /** @var int */
        public const CONTENT_TYPE_JSON = 0;
        /** @var int */
        public const CONTENT_TYPE_URL_ENCODED = 1;
        /** @var int */
        public const CONTENT_TYPE_YENT_SERVER = 2;

        public function __construct(
            string $url,
            string $method = \Orvane\JobQueue\HTTPJob::HTTP_METHOD_POST,
            int $contentType = \Orvane\JobQueue\HTTPJob::CONTENT_TYPE_JSON,
        ) {}

        /** @implementation-alias Orvane\JobQueue\CLIJob::getName */
        public function getName(): ?string {}

        /** @implementation-alias Orvane\JobQueue\CLIJob::setName */
        public function setName(?string $name = null): JobDefinition {}

        public function setUrl(string $url): HTTPJob {}

        public function setMethod(string $method): HTTPJob {}

        public function setContentType(int $contentType): HTTPJob {}

        /** @implementation-alias Orvane\JobQueue\CLIJob::setEnv */
        public function addHeader(string $headerName, string $value): HTTPJob {}

        public function addQueryStringArgument(string $key, string $value): HTTPJob {}

        /** Not for GET, nor after setRawBody(). The value is encoded as JSON when the job is scheduled. */
        public function addBodyParam(string $key, mixed $value): HTTPJob {}

        /** Not for GET, nor after addBodyParam(). */
        public function setRawBody(string $content): HTTPJob {}

        /** @implementation-alias Orvane\JobQueue\CLIJob::getCommand */
        public function getUrl(): ?string {}

        /** In lower case, unlike the constants. */
        public function getMethod(): string {}

        public function getContentType(): int {}

        /** @implementation-alias Orvane\JobQueue\CLIJob::getEnv */
        public function getHeaders(): array {}

        public function getQueryStringArguments(): array {}

        /** The daemon builds the body, so only a definition from Job::getJobDefinition() has one. */
        public function getBody(): ?string {}
    }

    /** How a job is run. An option that is not set is left to the queue or the daemon. */
    final class JobOptions
    {
        /** @var int */
        public const PRIORITY_LOW = 0;
        /** @var int */
        public const PRIORITY_NORMAL = 1;
        /** @var int */
        public const PRIORITY_HIGH = 2;
        /** @var int */
        public const PRIORITY_URGENT = 3;
        /** @var int */
        public const RETRY_DELAY_FIXED = 0;
        /** @var int */
        public const RETRY_DELAY_LINEAR_BACKOFF = 1;
        /** @var int */
        public const RETRY_DELAY_EXPONENTIAL_BACKOFF = 2;
        /** @var int */
        public const RETRY_DELAY_EXPONENTIAL_JITTER = 3;
        /** @var int */
        public const RETRY_DELAY_DECORRELATED_JITTER = 4;
        /** @var int */
        public const PERSIST_OUTPUT_NO = 0;
        /** @var int */
        public const PERSIST_OUTPUT_YES = 1;
        /** @var int */
        public const PERSIST_OUTPUT_ERROR = 2;

        public function __construct(
            ?int $priority = null,
            ?int $timeout = null,
            ?int $allowedRetries = null,
            ?int $retryWaitTime = null,
            ?int $persistOutput = null,
            ?bool $validateSsl = null,
            ?int $retryAlgorithm = null,
            ?int $maxRetryWaitTime = null,
        ) {}

        public function getPriority(): ?int {}

        public function setPriority(int $priority): JobOptions {}

        public function getTimeout(): ?int {}

        public function setTimeout(int $seconds): JobOptions {}

        public function getAllowedRetries(): ?int {}

        public function setAllowedRetries(int $retries): JobOptions {}

        public function getRetryWaitTime(): ?int {}

        public function setRetryWaitTime(int $seconds): JobOptions {}

        public function getMaxRetryWaitTime(): ?int {}

        public function setMaxRetryWaitTime(int $seconds): JobOptions {}

        public function getRetryAlgorithm(): ?int {}

        public function setRetryAlgorithm(int $algorithm): JobOptions {}

        public function getPersistOutput(): ?int {}

        public function setPersistOutput(int $persist): JobOptions {}

        public function willValidateSsl(): ?bool {}

        public function validateSsl(bool $validate): JobOptions {}
    }

    /** When a job runs. Scripts cannot implement it. */
    interface Schedule
    {
        public function getSchedule(): mixed;
    }

    final class ScheduledTime implements Schedule
    {
        public function __construct(\DateTimeInterface $dateTime) {}

        /** In UTC; null for the epoch itself. */
        public function getSchedule(): ?\DateTimeImmutable {}
    }

    final class RecurringSchedule implements Schedule
    {
        /** The five fields of a crontab line, or a word such as "@hourly". */
        public function __construct(string $crontab) {}

        /** Null for an expression from the daemon that this client does not accept. */
        public function getSchedule(): ?string {}
    }
}
