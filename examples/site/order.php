<?php
// Takes an order, and leaves the slow work to the job queue.

use Orvane\JobQueue\{CLIJob, HTTPJob, JobOptions, JobQueue, ScheduledTime};

$order = 1042;
$queue = (new JobQueue())->getDefaultQueue();

$receipt = (new HTTPJob('https://shop.example/send-receipt'))->setName('receipt')->addBodyParam('order', $order);
$queue->scheduleJob($receipt, jobOptions: new JobOptions(JobOptions::PRIORITY_HIGH, allowedRetries: 3));

$review = (new CLIJob("php ask-for-review.php --order $order"))->setName('review');
$queue->scheduleJob($review, new ScheduledTime(new DateTimeImmutable('+7 days')));

foreach ($queue->getJobs() as $job) {
    printf("job %d (%s) is due %s\n", $job->getId(), $job->getJobDefinition()->getName(),
        $job->getScheduledTime()->format('M j, H:i'));
}
